// A list of price texts kept compactly: the texts one after the other in blocks of a megabyte,
// each after its length, and where every 64th one starts. An export of millions of lines is
// kept as its prices' characters and a little over one byte a price more, and the list grows
// a block at a time, never by copying what it holds.
#pragma once

#include <cstdint>
#include <functional>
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

  int Count() const { return FCount; }
  /// Text Index; raises EStringListError "List index out of bounds (%d)" outside the list.
  /// Valid until the list changes.
  std::string_view View(int Index) const;
  std::string operator[](int Index) const { return std::string(View(Index)); }
  /// Appends a text. Raises EInOutError when the list holds as many texts as it can count.
  void Add(std::string_view Text);
  void Clear();
  /// Keeps the first Count texts and drops the others.
  void Truncate(int Count);
  /// Replaces the whole content.
  void SetStrings(const std::vector<std::string>& Texts);
  /// Calls Visit with every text, oldest first.
  void ForEach(const std::function<void(std::string_view Text)>& Visit) const;
  /// The texts as separate strings: a copy, for lists of a reasonable size.
  std::vector<std::string> Items() const;
  bool operator==(const TPriceList& Other) const;

private:
  struct TPlace {
    std::uint32_t Block, Offset;
  };
  TPlace PlaceOf(int Index) const;  // where text Index starts
  std::vector<std::string> FBlocks;  // the texts, each after its length (LengthBytes)
  std::vector<TPlace> FMarks;        // where texts 0, 64, 128, ... start
  int FCount = 0;
};

}  // namespace qv
