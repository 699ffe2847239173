/*
 * Turns a TSignalRecord into keys of the "Main" section of an INI file and back, in one fixed key
 * order. Writing collects every key and value in a list and hands it to TIniFile in a single call.
 * Reading parses the file once into a TIniSnapshot and then takes each key with its default. Texts
 * go out through TextValue and come back through ReadText, so the quotes added for blanks at an
 * end, or for a text that is already quoted, are taken off again. Chart series are stored as
 * numbered slots padded with zeros.
 */
#include "files/SignalFile.h"

#include <utility>

#include "files/PriceExports.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"

namespace qv {

namespace {

const char* const SMain = "Main";

// "Val_1_01" to "Val_1_11": two digits, as the file has always named them.
std::string PriceKey(int Series, int Number) {
  // PriceKey(1, 7) gives "Val_1_07" and PriceKey(2, 11) gives "Val_2_11"; a number of 10 or more
  // gets no leading zero.
  return "Val_" + IntToStr(Series) + "_" + (Number < 10 ? "0" : "") + IntToStr(Number);
}

using TKeys = std::vector<std::pair<std::string, std::string>>;

// Every byte up to the space counts as blank, control characters included; the cast keeps bytes
// above 127 from turning negative and counting as blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
bool IsQuoted(const std::string& Text) { return Text.size() >= 2 && Text.front() == '"' && Text.back() == '"'; }

// A text as its value: an INI reader drops the blanks around a value and one pair of double
// quotes around it, so a text with blanks at an end, or one that is itself quoted, goes in
// quotes and reads back exactly. Other texts stand as they are.
std::string TextValue(const std::string& Text) {
  // An empty text is never quoted and reads back empty; a text like "x" with its own quotes gets a
  // second pair, so removing one pair leaves the first.
  const bool Quote = !Text.empty() && (IsBlank(Text.front()) || IsBlank(Text.back()) || IsQuoted(Text));
  return Quote ? '"' + Text + '"' : Text;
}

std::string ReadText(const TIniSnapshot& Ini, const std::string& Key) {
  std::string Value = Ini.ReadString(SMain, Key, "");
  // Takes off one surrounding pair of double quotes, the pair TextValue adds; a value of a single
  // quote character is too short to count as quoted.
  return IsQuoted(Value) ? Value.substr(1, Value.size() - 2) : Value;
}

// Writes exactly Slots keys, Name0 upwards: a longer series is cut at Slots and a shorter one is
// padded. For example, 8 values with 11 slots write SumSignal8 to SumSignal10 as 0.
void AddSlots(TKeys& Keys, const std::string& Name, const std::vector<double>& Series, int Slots) {
  for (int i = 0; i < Slots; ++i)
    Keys.emplace_back(Name + IntToStr(i),
                      FloatToStrExact(i < static_cast<int>(Series.size()) ? Series[static_cast<std::size_t>(i)] : 0.0));
}

// Always returns Slots values, and a missing key reads as 0, so the trailing zeros of a short
// series come back as real slots.
std::vector<double> ReadSlots(const TIniSnapshot& Ini, const std::string& Name, int Slots) {
  std::vector<double> Series(static_cast<std::size_t>(Slots), 0.0);
  for (int i = 0; i < Slots; ++i) Series[static_cast<std::size_t>(i)] = Ini.ReadFloat(SMain, Name + IntToStr(i), 0);
  return Series;
}

}  // namespace

void WriteSignalFile(const std::string& FileName, const TSignalRecord& R) {
  TKeys Keys;
  // Key number i holds element i - 1, so "Val_1_01" is the first, oldest price.
  for (int i = 1; i <= 10; ++i)
    Keys.emplace_back(PriceKey(1, i), TextValue(R.ShortTermPrices[static_cast<std::size_t>(i - 1)]));
  // The eleventh key of each series holds the added text, not one of the ten prices.
  Keys.emplace_back(PriceKey(1, 11), TextValue(R.ShortTermAdd));
  for (int i = 1; i <= 10; ++i)
    Keys.emplace_back(PriceKey(2, i), TextValue(R.LongTermPrices[static_cast<std::size_t>(i - 1)]));
  Keys.emplace_back(PriceKey(2, 11), TextValue(R.LongTermAdd));
  AddSlots(Keys, "SumSignal", R.SumSignal, ShortTermSlots);
  AddSlots(Keys, "SumSignal_2", R.SumSignal_2, LongTermSlots);
  Keys.emplace_back("TimeFrame", IntToStr(R.TimeFrame));
  Keys.emplace_back("Market", IntToStr(R.Market));
  Keys.emplace_back("Currency", IntToStr(R.Currency));
  Keys.emplace_back("BuySell", IntToStr(R.BuySell));
  Keys.emplace_back("BuySell_2", IntToStr(R.BuySell_2));
  Keys.emplace_back("StopLossShort", TextValue(R.StopLossShort));
  Keys.emplace_back("TakeProfitShort", TextValue(R.TakeProfitShort));
  Keys.emplace_back("PredictedPriceShort", TextValue(R.PredictedPriceShort));
  Keys.emplace_back("StopLossLong", TextValue(R.StopLossLong));
  Keys.emplace_back("TakeProfitLong", TextValue(R.TakeProfitLong));
  Keys.emplace_back("PredictedPriceLong", TextValue(R.PredictedPriceLong));
  Keys.emplace_back("ShortTermProbability", TextValue(R.ShortTermProbability));
  Keys.emplace_back("LongTermProbability", TextValue(R.LongTermProbability));
  // Flags go out as "1" or "0", which ReadBool reads back.
  Keys.emplace_back("ShortTermNoData", R.ShortTermNoData ? "1" : "0");
  Keys.emplace_back("LongTermNoData", R.LongTermNoData ? "1" : "0");
  Keys.emplace_back("NotCalculated", R.NotCalculated ? "1" : "0");
  Keys.emplace_back("Instrument", TextValue(R.Instrument));
  // One replacement of the file for all keys: it holds either the old content or the new.
  TIniFile(FileName).WriteValues(SMain, Keys);
}

std::size_t ChartSeriesLength(std::span<const double> Slots) {
  std::size_t Length = Slots.size();
  while (Length > 0 && Slots[Length - 1] == 0) --Length;
  // Trailing zeros are trimmed first. Eleven leading values followed by zeros give 11; seven
  // values give 7, which is below ShortTermSlots and so gives 0; all zeros give 0. A real 0 at the
  // end of a series is trimmed as well.
  return Length >= ShortTermSlots ? Length : 0;
}

TSignalRecord ReadSignalFile(const std::string& FileName) {
  // Read once; a file that cannot be read as text at all is refused before any key is taken.
  const TIniSnapshot Ini(ReadExportText(FileName));
  // Starts from the record's defaults, so each key read with the same default keeps it when
  // missing.
  TSignalRecord R;
  for (int i = 1; i <= 10; ++i) R.ShortTermPrices[static_cast<std::size_t>(i - 1)] = ReadText(Ini, PriceKey(1, i));
  R.ShortTermAdd = ReadText(Ini, PriceKey(1, 11));
  for (int i = 1; i <= 10; ++i) R.LongTermPrices[static_cast<std::size_t>(i - 1)] = ReadText(Ini, PriceKey(2, i));
  R.LongTermAdd = ReadText(Ini, PriceKey(2, 11));
  R.SumSignal = ReadSlots(Ini, "SumSignal", ShortTermSlots);
  R.SumSignal_2 = ReadSlots(Ini, "SumSignal_2", LongTermSlots);
  R.TimeFrame = Ini.ReadInteger(SMain, "TimeFrame", 0);
  R.Market = Ini.ReadInteger(SMain, "Market", 0);
  R.Currency = Ini.ReadInteger(SMain, "Currency", 0);
  R.BuySell = Ini.ReadInteger(SMain, "BuySell", 0);
  R.BuySell_2 = Ini.ReadInteger(SMain, "BuySell_2", 0);
  R.StopLossShort = ReadText(Ini, "StopLossShort");
  R.TakeProfitShort = ReadText(Ini, "TakeProfitShort");
  R.PredictedPriceShort = ReadText(Ini, "PredictedPriceShort");
  R.StopLossLong = ReadText(Ini, "StopLossLong");
  R.TakeProfitLong = ReadText(Ini, "TakeProfitLong");
  R.PredictedPriceLong = ReadText(Ini, "PredictedPriceLong");
  R.ShortTermProbability = ReadText(Ini, "ShortTermProbability");
  R.LongTermProbability = ReadText(Ini, "LongTermProbability");
  R.ShortTermNoData = Ini.ReadBool(SMain, "ShortTermNoData", false);
  R.LongTermNoData = Ini.ReadBool(SMain, "LongTermNoData", false);
  // Defaults to true, so a file without this key counts as not calculated, the same as a fresh
  // record.
  R.NotCalculated = Ini.ReadBool(SMain, "NotCalculated", true);
  R.Instrument = ReadText(Ini, "Instrument");
  return R;
}

}  // namespace qv
