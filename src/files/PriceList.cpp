#include "files/PriceList.h"

#include <limits>

#include "rtl/Exceptions.h"

namespace qv {

std::string_view TPriceList::View(int Index) const {
  if (Index < 0 || Index >= Count()) throw EStringListError(FormatMessage("List index out of bounds (%d)", Index));
  const std::size_t End = FEnds[static_cast<std::size_t>(Index)];
  const std::size_t Start = Index == 0 ? 0 : FEnds[static_cast<std::size_t>(Index) - 1];
  return std::string_view(FText).substr(Start, End - Start);
}

void TPriceList::Add(std::string_view Text) {
  if (FText.size() + Text.size() > std::numeric_limits<std::uint32_t>::max())
    throw EInOutError("The file holds more prices than the program can keep");
  FText.append(Text);
  FEnds.push_back(static_cast<std::uint32_t>(FText.size()));
}

void TPriceList::Clear() {
  FText.clear();
  FEnds.clear();
  FText.shrink_to_fit();
  FEnds.shrink_to_fit();
}

void TPriceList::SetStrings(const std::vector<std::string>& Texts) {
  Clear();
  for (const std::string& Text : Texts) Add(Text);
}

std::vector<std::string> TPriceList::Items() const {
  std::vector<std::string> Texts;
  Texts.reserve(FEnds.size());
  for (int i = 0; i < Count(); ++i) Texts.emplace_back(View(i));
  return Texts;
}

}  // namespace qv
