#include "rtl/ContentDigest.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qv {

namespace {

// Odd 64-bit multipliers with well-spread bits, one per half of a block.
constexpr std::uint64_t K1 = 0x87c37b91114253d5ULL;
constexpr std::uint64_t K2 = 0x4cf5ad432745937fULL;

std::uint64_t Load64(const unsigned char* Bytes) {
  std::uint64_t Word = 0;
  std::memcpy(&Word, Bytes, sizeof Word);
  return Word;
}

// A final avalanche: every bit of the result depends on every bit of X.
std::uint64_t Avalanche(std::uint64_t X) {
  X ^= X >> 33;
  X *= 0xff51afd7ed558ccdULL;
  X ^= X >> 33;
  X *= 0xc4ceb9fe1a85ec53ULL;
  X ^= X >> 33;
  return X;
}

}  // namespace

void TContentDigest::Mix(const unsigned char* Block) {
  // Each half is scrambled on its own and then stirred into both lanes of the state, so a
  // change of any bit of the block reaches both.
  std::uint64_t Low = Load64(Block) * K1;
  Low = std::rotl(Low, 31) * K2;
  FA ^= Low;
  FA = std::rotl(FA, 27) + FB;
  FA = FA * 5 + 0x52dce729;
  std::uint64_t High = Load64(Block + 8) * K2;
  High = std::rotl(High, 33) * K1;
  FB ^= High;
  FB = std::rotl(FB, 31) + FA;
  FB = FB * 5 + 0x38495ab5;
}

void TContentDigest::Add(std::string_view Bytes) {
  const auto* Data = reinterpret_cast<const unsigned char*>(Bytes.data());
  std::size_t Size = Bytes.size();
  FLength += Size;
  if (FPendingSize > 0) {
    const std::size_t Fill = std::min(Size, FPending.size() - FPendingSize);
    std::memcpy(FPending.data() + FPendingSize, Data, Fill);
    FPendingSize += Fill;
    Data += Fill;
    Size -= Fill;
    if (FPendingSize < FPending.size()) return;
    Mix(FPending.data());
    FPendingSize = 0;
  }
  for (; Size >= FPending.size(); Data += FPending.size(), Size -= FPending.size()) Mix(Data);
  std::memcpy(FPending.data(), Data, Size);
  FPendingSize = Size;
}

std::array<std::uint64_t, 2> TContentDigest::Value() const {
  // The unfinished block, padded with zeros and followed by the length, so that contents
  // that differ only by trailing zero bytes differ too.
  TContentDigest Last = *this;
  std::array<unsigned char, 16> Block{};
  std::memcpy(Block.data(), FPending.data(), FPendingSize);
  Last.Mix(Block.data());
  std::uint64_t A = Last.FA ^ FLength, B = Last.FB ^ std::rotl(FLength, 32);
  A += B;
  B += A;
  A = Avalanche(A);
  B = Avalanche(B);
  A += B;
  B += A;
  return {A, B};
}

}  // namespace qv
