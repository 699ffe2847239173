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
  return "Val_" + IntToStr(Series) + "_" + (Number < 10 ? "0" : "") + IntToStr(Number);
}

using TKeys = std::vector<std::pair<std::string, std::string>>;

void AddSlots(TKeys& Keys, const std::string& Name, const std::vector<double>& Series, int Slots) {
  for (int i = 0; i < Slots; ++i)
    Keys.emplace_back(Name + IntToStr(i),
                      FloatToStr(i < static_cast<int>(Series.size()) ? Series[static_cast<std::size_t>(i)] : 0.0));
}

std::vector<double> ReadSlots(const TIniFile& Ini, const std::string& Name, int Slots) {
  std::vector<double> Series(static_cast<std::size_t>(Slots), 0.0);
  for (int i = 0; i < Slots; ++i) Series[static_cast<std::size_t>(i)] = Ini.ReadFloat(SMain, Name + IntToStr(i), 0);
  return Series;
}

}  // namespace

void WriteSignalFile(const std::string& FileName, const TSignalRecord& R) {
  TKeys Keys;
  for (int i = 1; i <= 10; ++i) Keys.emplace_back(PriceKey(1, i), R.ShortTermPrices[static_cast<std::size_t>(i - 1)]);
  Keys.emplace_back(PriceKey(1, 11), R.ShortTermAdd);
  for (int i = 1; i <= 10; ++i) Keys.emplace_back(PriceKey(2, i), R.LongTermPrices[static_cast<std::size_t>(i - 1)]);
  Keys.emplace_back(PriceKey(2, 11), R.LongTermAdd);
  AddSlots(Keys, "SumSignal", R.SumSignal, ShortTermSlots);
  AddSlots(Keys, "SumSignal_2", R.SumSignal_2, LongTermSlots);
  Keys.emplace_back("TimeFrame", IntToStr(R.TimeFrame));
  Keys.emplace_back("Market", IntToStr(R.Market));
  Keys.emplace_back("Currency", IntToStr(R.Currency));
  Keys.emplace_back("BuySell", IntToStr(R.BuySell));
  Keys.emplace_back("BuySell_2", IntToStr(R.BuySell_2));
  Keys.emplace_back("StopLossShort", R.StopLossShort);
  Keys.emplace_back("TakeProfitShort", R.TakeProfitShort);
  Keys.emplace_back("PredictedPriceShort", R.PredictedPriceShort);
  Keys.emplace_back("StopLossLong", R.StopLossLong);
  Keys.emplace_back("TakeProfitLong", R.TakeProfitLong);
  Keys.emplace_back("PredictedPriceLong", R.PredictedPriceLong);
  Keys.emplace_back("ShortTermProbability", R.ShortTermProbability);
  Keys.emplace_back("LongTermProbability", R.LongTermProbability);
  Keys.emplace_back("ShortTermNoData", R.ShortTermNoData ? "1" : "0");
  Keys.emplace_back("LongTermNoData", R.LongTermNoData ? "1" : "0");
  Keys.emplace_back("NotCalculated", R.NotCalculated ? "1" : "0");
  // One replacement of the file for all keys: it holds either the old content or the new.
  TIniFile(FileName).WriteValues(SMain, Keys);
}

TSignalRecord ReadSignalFile(const std::string& FileName) {
  // A file that cannot be read as text at all is refused before any key is taken.
  ReadExportLines(FileName);

  const TIniFile Ini(FileName);
  TSignalRecord R;
  for (int i = 1; i <= 10; ++i) R.ShortTermPrices[static_cast<std::size_t>(i - 1)] = Ini.ReadString(SMain, PriceKey(1, i), "");
  R.ShortTermAdd = Ini.ReadString(SMain, PriceKey(1, 11), "");
  for (int i = 1; i <= 10; ++i) R.LongTermPrices[static_cast<std::size_t>(i - 1)] = Ini.ReadString(SMain, PriceKey(2, i), "");
  R.LongTermAdd = Ini.ReadString(SMain, PriceKey(2, 11), "");
  R.SumSignal = ReadSlots(Ini, "SumSignal", ShortTermSlots);
  R.SumSignal_2 = ReadSlots(Ini, "SumSignal_2", LongTermSlots);
  R.TimeFrame = Ini.ReadInteger(SMain, "TimeFrame", 0);
  R.Market = Ini.ReadInteger(SMain, "Market", 0);
  R.Currency = Ini.ReadInteger(SMain, "Currency", 0);
  R.BuySell = Ini.ReadInteger(SMain, "BuySell", 0);
  R.BuySell_2 = Ini.ReadInteger(SMain, "BuySell_2", 0);
  R.StopLossShort = Ini.ReadString(SMain, "StopLossShort", "");
  R.TakeProfitShort = Ini.ReadString(SMain, "TakeProfitShort", "");
  R.PredictedPriceShort = Ini.ReadString(SMain, "PredictedPriceShort", "");
  R.StopLossLong = Ini.ReadString(SMain, "StopLossLong", "");
  R.TakeProfitLong = Ini.ReadString(SMain, "TakeProfitLong", "");
  R.PredictedPriceLong = Ini.ReadString(SMain, "PredictedPriceLong", "");
  R.ShortTermProbability = Ini.ReadString(SMain, "ShortTermProbability", "");
  R.LongTermProbability = Ini.ReadString(SMain, "LongTermProbability", "");
  R.ShortTermNoData = Ini.ReadBool(SMain, "ShortTermNoData", false);
  R.LongTermNoData = Ini.ReadBool(SMain, "LongTermNoData", false);
  R.NotCalculated = Ini.ReadBool(SMain, "NotCalculated", true);
  return R;
}

}  // namespace qv
