#include "files/PriceList.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "rtl/Exceptions.h"

namespace qv {

namespace {

constexpr std::size_t BlockSize = std::size_t(1) << 20;
constexpr int MarkEvery = 64;                 // texts between two marks: the most a look-up skips
constexpr unsigned char LongLength = 0xFF;    // a length byte of this value: four more bytes hold it

// The bytes of a text as stored: one length byte for a text under 255 characters, else that
// byte and four more.
std::size_t StoredSize(std::size_t Length) { return Length < LongLength ? 1 + Length : 5 + Length; }

// The length of the text stored at Data, and where its characters start.
std::size_t LengthAt(const char* Data, std::size_t& Start) {
  const auto First = static_cast<unsigned char>(Data[0]);
  if (First != LongLength) {
    Start = 1;
    return First;
  }
  std::uint32_t Length = 0;
  std::memcpy(&Length, Data + 1, sizeof Length);
  Start = 5;
  return Length;
}

}  // namespace

TPriceList::TPlace TPriceList::PlaceOf(int Index) const {
  TPlace Place = FMarks[static_cast<std::size_t>(Index / MarkEvery)];
  for (int k = Index / MarkEvery * MarkEvery; k < Index; ++k) {
    const std::string& Block = FBlocks[Place.Block];
    std::size_t Start = 0;
    const std::size_t Length = LengthAt(Block.data() + Place.Offset, Start);
    Place.Offset += static_cast<std::uint32_t>(Start + Length);
    if (Place.Offset == Block.size()) Place = {Place.Block + 1, 0};  // the next text starts the next block
  }
  return Place;
}

std::string_view TPriceList::View(int Index) const {
  if (Index < 0 || Index >= Count()) throw EStringListError(FormatMessage("List index out of bounds (%d)", Index));
  const TPlace Place = PlaceOf(Index);
  const std::string& Block = FBlocks[Place.Block];
  std::size_t Start = 0;
  const std::size_t Length = LengthAt(Block.data() + Place.Offset, Start);
  return std::string_view(Block).substr(Place.Offset + Start, Length);
}

void TPriceList::Add(std::string_view Text) {
  if (FCount == std::numeric_limits<int>::max() || Text.size() > std::numeric_limits<std::uint32_t>::max() - 5)
    throw EInOutError("The file holds more prices than the program can keep");
  const std::size_t Size = StoredSize(Text.size());
  // A text never spans two blocks; one longer than a block gets a block of its own size.
  if (FBlocks.empty() || FBlocks.back().capacity() - FBlocks.back().size() < Size) {
    FBlocks.emplace_back();
    FBlocks.back().reserve(std::max(BlockSize, Size));
  }
  std::string& Block = FBlocks.back();
  if (FCount % MarkEvery == 0)
    FMarks.push_back({static_cast<std::uint32_t>(FBlocks.size() - 1), static_cast<std::uint32_t>(Block.size())});
  if (Text.size() < LongLength) {
    Block.push_back(static_cast<char>(Text.size()));
  } else {
    const auto Length = static_cast<std::uint32_t>(Text.size());
    Block.push_back(static_cast<char>(LongLength));
    Block.append(reinterpret_cast<const char*>(&Length), sizeof Length);
  }
  Block.append(Text);
  ++FCount;
}

void TPriceList::Clear() {
  FBlocks.clear();
  FMarks.clear();
  FBlocks.shrink_to_fit();
  FMarks.shrink_to_fit();
  FCount = 0;
}

void TPriceList::Truncate(int Count) {
  if (Count >= FCount) return;
  if (Count <= 0) {
    Clear();
    return;
  }
  const TPlace End = PlaceOf(Count);  // where the first text dropped starts
  FBlocks.resize(End.Block + 1);
  FBlocks.back().resize(End.Offset);
  if (FBlocks.back().empty()) FBlocks.pop_back();
  FMarks.resize(static_cast<std::size_t>((Count + MarkEvery - 1) / MarkEvery));
  FCount = Count;
}

void TPriceList::SetStrings(const std::vector<std::string>& Texts) {
  Clear();
  for (const std::string& Text : Texts) Add(Text);
}

void TPriceList::ForEach(const std::function<void(std::string_view Text)>& Visit) const {
  for (const std::string& Block : FBlocks)
    for (std::size_t At = 0; At < Block.size();) {
      std::size_t Start = 0;
      const std::size_t Length = LengthAt(Block.data() + At, Start);
      Visit(std::string_view(Block).substr(At + Start, Length));
      At += Start + Length;
    }
}

std::vector<std::string> TPriceList::Items() const {
  std::vector<std::string> Texts;
  Texts.reserve(static_cast<std::size_t>(FCount));
  ForEach([&](std::string_view Text) { Texts.emplace_back(Text); });
  return Texts;
}

bool TPriceList::operator==(const TPriceList& Other) const {
  if (FCount != Other.FCount) return false;
  for (int i = 0; i < FCount; ++i)
    if (View(i) != Other.View(i)) return false;
  return true;
}

}  // namespace qv
