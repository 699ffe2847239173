#include "files/Options.h"

#include "rtl/IniFiles.h"

namespace qv {

namespace {

const char* const SOptionsFile = "SYS";
const char* const SMainSection = "Main";
const char* const SStopLossKey = "StopLoss";      // followed by the time-frame index
const char* const STakeProfitKey = "TakeProfit";  // followed by the time-frame index
const char* const SDecimalsKey = "Decimals";      // one value for all time frames
const char* const STrainingsKey = "TrainingsPerSignal";  // one value for all time frames

// The defaults of each time frame, in pips.
struct TTimeFrameDefaults {
  int StopLoss;
  int TakeProfit;
};

constexpr std::array<TTimeFrameDefaults, TimeFrameCount> Defaults = {{
    {15, 20},    // 5 Min
    {30, 30},    // 15 Min
    {40, 50},    // 30 Min
    {50, 70},    // 1 Hour
    {70, 90},    // 4 Hours
    {80, 120},   // 1 Day
    {100, 160},  // 1 Week
}};

int LimitTrainings(int Trainings) { return Trainings < 1 ? 1 : Trainings > MaxTrainings ? MaxTrainings : Trainings; }

bool IsTimeFrame(int Index) { return Index >= 0 && Index < TimeFrameCount; }

}  // namespace

int DefaultStopLoss(int Index) { return IsTimeFrame(Index) ? Defaults[static_cast<std::size_t>(Index)].StopLoss : 0; }

int DefaultTakeProfit(int Index) {
  return IsTimeFrame(Index) ? Defaults[static_cast<std::size_t>(Index)].TakeProfit : 0;
}

std::string OptionsFileName(const std::string& Folder) {
  if (Folder.empty()) return SOptionsFile;
  return Folder.back() == '/' ? Folder + SOptionsFile : Folder + "/" + SOptionsFile;
}

void LoadOptions(int Index, int& StopLoss, int& TakeProfit, int& Decimals, const std::string& Folder) {
  if (IsTimeFrame(Index)) {
    StopLoss = DefaultStopLoss(Index);
    TakeProfit = DefaultTakeProfit(Index);
  }
  // One read of the file for the three keys; a file that cannot be read gives the defaults.
  int Error = 0;
  const TIniSnapshot Ini = TIniSnapshot::Read(OptionsFileName(Folder), Error);
  const std::string Suffix = IntToStr(Index);
  StopLoss = Ini.ReadInteger(SMainSection, SStopLossKey + Suffix, StopLoss);
  TakeProfit = Ini.ReadInteger(SMainSection, STakeProfitKey + Suffix, TakeProfit);
  Decimals = Ini.ReadInteger(SMainSection, SDecimalsKey, DefaultDecimals);
}

void SaveOptions(int Index, int StopLoss, int TakeProfit, int Decimals, const std::string& Folder) {
  // The three keys in one replacement of the file: all stored, or (when the write is
  // refused) none, and one sync to disk instead of three.
  const std::string Suffix = IntToStr(Index);
  TIniFile(OptionsFileName(Folder))
      .WriteValues(SMainSection, {{SStopLossKey + Suffix, IntToStr(StopLoss)},
                                  {STakeProfitKey + Suffix, IntToStr(TakeProfit)},
                                  {SDecimalsKey, IntToStr(Decimals)}});
}

int LoadTrainingsPerSignal(const std::string& Folder) {
  return LimitTrainings(TIniFile(OptionsFileName(Folder)).ReadInteger(SMainSection, STrainingsKey, DefaultTrainings));
}

void SaveTrainingsPerSignal(int Trainings, const std::string& Folder) {
  TIniFile(OptionsFileName(Folder)).WriteValues(SMainSection, {{STrainingsKey, IntToStr(LimitTrainings(Trainings))}});
}

}  // namespace qv
