/*
 * Holds the base object classes and an ordered string list. Each change to the list checks its
 * index with CheckIndex, changes FItems and only then calls Changed, so an OnChange handler
 * already sees the new content.
 */
#include "rtl/Classes.h"

#include <typeinfo>

#include "rtl/Exceptions.h"

namespace qv {

namespace {
const char* const SListIndexError = "List index out of bounds (%d)";
}

void TPersistent::Assign(const TPersistent& Source) {
  // Names the dynamic types of both objects as typeid reports them.
  throw EConvertError(std::string("Cannot assign a ") + typeid(Source).name() + " to a " +
                      typeid(*this).name());
}

const std::string& TStringList::Strings(int Index) const {
  CheckIndex(Index);
  return FItems[static_cast<std::size_t>(Index)];
}

void TStringList::Put(int Index, std::string Value) {
  CheckIndex(Index);
  FItems[static_cast<std::size_t>(Index)] = std::move(Value);
  Changed();
}

int TStringList::Add(std::string Value) {
  FItems.push_back(std::move(Value));
  Changed();
  return Count() - 1;
}

void TStringList::Insert(int Index, std::string Value) {
  // AllowEnd accepts Index == Count, which appends.
  CheckIndex(Index, true);
  FItems.insert(FItems.begin() + Index, std::move(Value));
  Changed();
}

void TStringList::Delete(int Index) {
  CheckIndex(Index);
  FItems.erase(FItems.begin() + Index);
  Changed();
}

void TStringList::Clear() {
  // The early return keeps an empty list from firing OnChange.
  if (FItems.empty()) return;
  FItems.clear();
  Changed();
}

void TStringList::SetStrings(std::vector<std::string> Items) {
  // One Changed for the whole replacement; SetText and Assign both go through here.
  FItems = std::move(Items);
  Changed();
}

std::string TStringList::Text() const {
  std::string Result;
  for (const auto& Item : FItems) {
    Result += Item;
    // Every entry gets CR LF, so the text of a non-empty list ends with one, and SplitLines turns
    // it back into the same entries, as long as no entry holds a line break itself.
    Result += "\r\n";
  }
  return Result;
}

void TStringList::SetText(std::string_view Value) { SetStrings(SplitLines(Value)); }

void TStringList::Assign(const TPersistent& Source) {
  if (auto* List = dynamic_cast<const TStringList*>(&Source)) {
    SetStrings(List->FItems);
    return;
  }
  // Any source other than a TStringList reaches the base, which throws EConvertError.
  TPersistent::Assign(Source);
}

void TStringList::Changed() {
  if (OnChange) OnChange(this);
}

void TStringList::CheckIndex(int Index, bool AllowEnd) const {
  // Without AllowEnd the limit is Count - 1, so on an empty list every index fails.
  const int Limit = AllowEnd ? Count() : Count() - 1;
  if (Index < 0 || Index > Limit) throw EStringListError(FormatMessage(SListIndexError, Index));
}

std::vector<std::string> SplitLines(std::string_view Text) {
  std::vector<std::string> Lines;
  std::size_t Start = 0;
  std::size_t i = 0;
  while (i < Text.size()) {
    const char c = Text[i];
    if (c == '\r' || c == '\n') {
      Lines.emplace_back(Text.substr(Start, i - Start));
      // CR LF counts as one break: "a\r\nb" gives {"a", "b"}, while "a\n\nb" gives {"a", "", "b"}.
      if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
      Start = ++i;
    } else {
      ++i;
    }
  }
  // Text after the last break becomes a line; "a\n" gives {"a"} and an empty text gives no lines.
  if (Start < Text.size()) Lines.emplace_back(Text.substr(Start));
  return Lines;
}

}  // namespace qv
