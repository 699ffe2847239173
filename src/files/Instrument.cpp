/*
 * Works out what an opened file is. The instrument and time-frame index come from the parts of its
 * name. The quoted decimals come from the most decimals any of its price texts is written with.
 * The options-file key comes from the instrument name. The functions share no state:
 * QuotedDecimals over texts builds on WrittenDecimals and on the integer QuotedDecimals.
 */
#include "files/Instrument.h"

#include <algorithm>
#include <array>

#include "files/Options.h"
#include "rtl/SysUtils.h"

namespace qv {

namespace {

// Time frame codes of file names, by time frame index.
constexpr std::array<std::string_view, TimeFrameCount> TimeFrameCodes = {"M5", "M15", "M30", "H1", "H4", "D1", "W1"};

constexpr std::size_t MaxKeyLength = 64;

bool IsNamePartEnd(char c) { return c == '-' || c == '_' || c == ' ' || c == '.'; }

}  // namespace

std::optional<int> WrittenDecimals(std::string_view Text) {
  double Value = 0;
  if (!TryStrToFloat(Text, Value)) return std::nullopt;
  // The blanks a number may have at its ends are no digits: the count stops at them.
  const std::size_t Point = Text.find('.');
  if (Point == std::string_view::npos) return 0;
  std::size_t Digits = 0;
  while (Point + 1 + Digits < Text.size() && Text[Point + 1 + Digits] >= '0' && Text[Point + 1 + Digits] <= '9') ++Digits;
  return static_cast<int>(std::min<std::size_t>(Digits, 99));
}

TFileName InstrumentOf(const std::string& FileName) {
  const std::string Name = ExtractFileName(FileName);
  const std::string Extension = ExtractFileExt(Name);
  const std::string Stem = Name.substr(0, Name.size() - Extension.size());
  TFileName Out{Stem, std::nullopt};
  for (std::size_t Start = 0; Start < Stem.size();) {
    std::size_t End = Start;
    while (End < Stem.size() && !IsNamePartEnd(Stem[End])) ++End;
    const std::string Part = UpperCase(Stem.substr(Start, End - Start));
    // The first part is never a code, so "H1.csv" keeps "H1" as the instrument with no time frame.
    for (int Index = 0; Index < TimeFrameCount && Start > 0; ++Index)
      if (Part == TimeFrameCodes[static_cast<std::size_t>(Index)]) {
        Out.TimeFrame = Index;
        // For "EURUSD-M15", Start is 7, so this gives "EURUSD" and index 1.
        Out.Instrument = Stem.substr(0, Start - 1);
        return Out;
      }
    Start = End + 1;
  }
  return Out;
}

std::optional<int> QuotedDecimals(std::span<const std::string> Prices) {
  std::optional<int> Most;
  for (const std::string& Price : Prices)
    if (const std::optional<int> Decimals = WrittenDecimals(Price)) Most = std::max(Most.value_or(0), *Decimals);
  if (!Most) return std::nullopt;
  return QuotedDecimals(*Most);
}

int QuotedDecimals(int MostWritten) {
  // 3- and 5-digit quotes carry a tenth of a pip in their last digit.
  const int Pips = MostWritten == 3 || MostWritten == 5 ? MostWritten - 1 : MostWritten;
  return std::clamp(Pips, 1, MaxDecimals);
}

std::string InstrumentKey(std::string_view Instrument) {
  std::string Key;
  for (const char c : Instrument)
    if (static_cast<unsigned char>(c) >= 32 && c != '[' && c != ']' && c != 127) Key += c;
  Key = Trim(Key);
  if (Key.size() > MaxKeyLength) {
    std::size_t Cut = MaxKeyLength;  // not inside a character of several bytes
    while (Cut > 0 && (static_cast<unsigned char>(Key[Cut]) & 0xC0) == 0x80) --Cut;
    Key = Trim(Key.substr(0, Cut));
  }
  return Key;
}

}  // namespace qv
