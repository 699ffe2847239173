#include "files/Options.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "files/Instrument.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"
#include "rtl/UserFolders.h"

namespace qv {

namespace {

const char* const SOptionsFile = "SYS";
const char* const SMainSection = "Main";
const char* const SStopLossKey = "StopLoss";      // followed by the time-frame index
const char* const STakeProfitKey = "TakeProfit";  // followed by the time-frame index
const char* const SDecimalsKey = "Decimals";      // one value for all time frames
const char* const STrainingsKey = "TrainingsPerSignal";  // one value for all time frames
const char* const SRecordBarsKey = "RecordBars";          // the bars of the record beside a signal
const char* const SInstrumentSection = "Instrument ";    // followed by the instrument's key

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

int LimitRecordBars(int Bars) { return std::clamp(Bars, MinRecordBars, MaxRecordBars); }

bool IsTimeFrame(int Index) { return Index >= 0 && Index < TimeFrameCount; }

}  // namespace

int DefaultStopLoss(int Index) { return IsTimeFrame(Index) ? Defaults[static_cast<std::size_t>(Index)].StopLoss : 0; }

int DefaultTakeProfit(int Index) {
  return IsTimeFrame(Index) ? Defaults[static_cast<std::size_t>(Index)].TakeProfit : 0;
}

std::string OptionsFileName() {
  if (const char* File = std::getenv("QUORVANE_OPTIONS"); File && *File) return File;
  return ConfigFolder() + SOptionsFile;
}

std::string EarlierOptionsFileName() { return ProgramFolder() + SOptionsFile; }

bool AdoptEarlierOptions(const std::string& File, const std::string& EarlierFile) {
  namespace fs = std::filesystem;
  std::error_code Error;
  if (fs::exists(fs::symlink_status(File, Error)) || !fs::is_regular_file(EarlierFile, Error)) return false;
  if (!ForceFolders(ExtractFilePath(File))) return false;
  // Copied aside and linked into place, so that a file another program made meanwhile is
  // never overwritten and nobody sees half a copy.
  const std::string Copy = File + ".adopt." + IntToStr(static_cast<int>(getpid()));
  bool Adopted = fs::copy_file(EarlierFile, Copy, fs::copy_options::overwrite_existing, Error);
  if (Adopted) {
    fs::create_hard_link(Copy, File, Error);
    Adopted = !Error;
  }
  fs::remove(Copy, Error);
  return Adopted;
}

bool AdoptEarlierOptions() {
  if (const char* File = std::getenv("QUORVANE_OPTIONS"); File && *File) return false;
  return AdoptEarlierOptions(OptionsFileName(), EarlierOptionsFileName());
}

void LoadOptions(int Index, int& StopLoss, int& TakeProfit, int& Decimals, const std::string& File) {
  if (IsTimeFrame(Index)) {
    StopLoss = DefaultStopLoss(Index);
    TakeProfit = DefaultTakeProfit(Index);
  }
  // One read of the file for the three keys; a file that cannot be read gives the defaults.
  int Error = 0;
  const TIniSnapshot Ini = TIniSnapshot::Read(File, Error);
  const std::string Suffix = IntToStr(Index);
  StopLoss = Ini.ReadInteger(SMainSection, SStopLossKey + Suffix, StopLoss);
  TakeProfit = Ini.ReadInteger(SMainSection, STakeProfitKey + Suffix, TakeProfit);
  Decimals = Ini.ReadInteger(SMainSection, SDecimalsKey, DefaultDecimals);
}

TInstrumentOptions LoadInstrumentOptions(std::string_view Instrument, int Index, std::optional<int> Quoted,
                                         const std::string& File) {
  TInstrumentOptions O;
  if (IsTimeFrame(Index)) {
    O.StopLoss = DefaultStopLoss(Index);
    O.TakeProfit = DefaultTakeProfit(Index);
  }
  int Error = 0;
  const TIniSnapshot Ini = TIniSnapshot::Read(File, Error);
  const std::string Suffix = IntToStr(Index);
  O.StopLoss = Ini.ReadInteger(SMainSection, SStopLossKey + Suffix, O.StopLoss);
  O.TakeProfit = Ini.ReadInteger(SMainSection, STakeProfitKey + Suffix, O.TakeProfit);
  O.Decimals = UsableDecimals(Ini.ReadInteger(SMainSection, SDecimalsKey, DefaultDecimals));
  const std::string Key = InstrumentKey(Instrument);
  if (Key.empty()) return O;
  const std::string Section = SInstrumentSection + Key;
  O.StopLoss = Ini.ReadInteger(Section, SStopLossKey + Suffix, O.StopLoss);
  O.TakeProfit = Ini.ReadInteger(Section, STakeProfitKey + Suffix, O.TakeProfit);
  if (const int Own = Ini.ReadInteger(Section, SDecimalsKey, 0); Own >= 1 && Own <= MaxDecimals)
    O.Decimals = Own;
  else if (Quoted)
    O.Decimals = std::clamp(*Quoted, 1, MaxDecimals);
  return O;
}

void SaveInstrumentOptions(std::string_view Instrument, int Index, const TInstrumentOptions& O, const std::string& File) {
  const std::string Key = InstrumentKey(Instrument);
  if (Key.empty()) {
    SaveOptions(Index, O.StopLoss, O.TakeProfit, O.Decimals, File);
    return;
  }
  ForceFolders(ExtractFilePath(File));
  const std::string Suffix = IntToStr(Index);
  TIniFile(File).WriteValues(SInstrumentSection + Key, {{SStopLossKey + Suffix, IntToStr(O.StopLoss)},
                                                        {STakeProfitKey + Suffix, IntToStr(O.TakeProfit)},
                                                        {SDecimalsKey, IntToStr(O.Decimals)}});
}

void SaveOptions(int Index, int StopLoss, int TakeProfit, int Decimals, const std::string& File) {
  // The settings folder appears with the first write; when it cannot be made, the write
  // below reports the file it could not write.
  ForceFolders(ExtractFilePath(File));
  // The three keys in one replacement of the file: all stored, or (when the write is
  // refused) none, and one sync to disk instead of three.
  const std::string Suffix = IntToStr(Index);
  TIniFile(File)
      .WriteValues(SMainSection, {{SStopLossKey + Suffix, IntToStr(StopLoss)},
                                  {STakeProfitKey + Suffix, IntToStr(TakeProfit)},
                                  {SDecimalsKey, IntToStr(Decimals)}});
}

int LoadTrainingsPerSignal(const std::string& File) {
  return LimitTrainings(TIniFile(File).ReadInteger(SMainSection, STrainingsKey, DefaultTrainings));
}

void SaveTrainingsPerSignal(int Trainings, const std::string& File) {
  ForceFolders(ExtractFilePath(File));
  TIniFile(File).WriteValues(SMainSection, {{STrainingsKey, IntToStr(LimitTrainings(Trainings))}});
}

int LoadRecordBars(const std::string& File) {
  return LimitRecordBars(TIniFile(File).ReadInteger(SMainSection, SRecordBarsKey, DefaultRecordBars));
}

void SaveRecordBars(int Bars, const std::string& File) {
  ForceFolders(ExtractFilePath(File));
  TIniFile(File).WriteValues(SMainSection, {{SRecordBarsKey, IntToStr(LimitRecordBars(Bars))}});
}

}  // namespace qv
