// A list of price texts kept compactly: all texts in one buffer, each ended by an offset. An
// export of millions of lines is kept as its prices' characters and four bytes a price,
// where a list of separate strings would take some forty bytes a price.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

/// The price texts of a loaded file, oldest first, read and appended as a string list is.
class TPriceList {
public:
  TPriceList() = default;
  /// A list of the given texts.
  explicit TPriceList(const std::vector<std::string>& Texts) { SetStrings(Texts); }

  int Count() const { return static_cast<int>(FEnds.size()); }
  /// Text Index; raises EStringListError "List index out of bounds (%d)" outside the list.
  std::string_view View(int Index) const;
  std::string operator[](int Index) const { return std::string(View(Index)); }
  /// Appends a text. Raises EInOutError when the texts outgrow the list (4 GB of them).
  void Add(std::string_view Text);
  void Clear();
  /// Replaces the whole content.
  void SetStrings(const std::vector<std::string>& Texts);
  /// The texts as separate strings: a copy, for lists of a reasonable size.
  std::vector<std::string> Items() const;
  bool operator==(const TPriceList& Other) const = default;

private:
  std::string FText;                // every text, one after the other
  std::vector<std::uint32_t> FEnds;  // where each text ends in FText
};

}  // namespace qv
