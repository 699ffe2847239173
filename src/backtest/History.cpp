/*
 * Builds price histories of bars holding a close, high, low and open, from price texts, from the
 * columns an export reader returns, or from bars streamed one at a time. HistoryOf is the shared
 * step for whole columns. It uses highs and lows only when both match the closes in count, and
 * opens only when those are usable too; any field left out copies the bar's close. LoadHistory
 * chooses the reader by file extension. THistoryTail keeps a bounded run of the newest bars, but
 * decides range and opens over every bar it was given.
 */
#include "backtest/History.h"

#include "calculator/NeuralNetExtend.h"
#include "files/ExportFormats.h"
#include "files/Instrument.h"
#include "files/PriceExports.h"
#include "files/SignalFile.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

namespace qv {

namespace {

const char* const SNotNumberAt = "'%s' is not a valid floating point value (price %d)";

THistory HistoryOf(const std::vector<double>& Close, const std::vector<double>& High, const std::vector<double>& Low,
                   const std::vector<double>& Open) {
  THistory H;
  // Both highs and lows must match the closes in count. With 100 closes and 99 highs, for example,
  // every bar's high and low become its close.
  const bool Range = High.size() == Close.size() && Low.size() == Close.size() && !Close.empty();
  const bool Opens = Range && Open.size() == Close.size();
  H.Bars.reserve(Close.size());
  for (std::size_t i = 0; i < Close.size(); ++i) {
    H.Bars.push_back({Close[i], Range ? High[i] : Close[i], Range ? Low[i] : Close[i], Opens ? Open[i] : Close[i]});
    // An export that writes its closes as high and low too has no range to check levels on.
    H.HasRange = H.HasRange || (Range && (High[i] != Close[i] || Low[i] != Close[i]));
  }
  // Opens count only when the bars really have a range. Opens read beside a flat range are still
  // stored, but HasOpen stays false.
  H.HasOpen = H.HasRange && Opens;
  return H;
}

}  // namespace

THistory HistoryOfPrices(const std::vector<std::string>& Prices, const std::vector<double>& High,
                         const std::vector<double>& Low, const std::vector<double>& Open) {
  std::vector<double> Close;
  Close.reserve(Prices.size());
  for (std::size_t i = 0; i < Prices.size(); ++i) {
    double Value = 0;
    if (!TryStrToFloat(Prices[i], Value))
      throw EConvertError(FormatMessage(SNotNumberAt, {Prices[i], std::to_string(i + 1)}));
    Close.push_back(Value);
  }
  return HistoryOf(Close, High, Low, Open);
}

void THistoryTail::Take(const TBarRead& Bar) {
  FRange = FRange && Bar.Range;
  FOpens = FOpens && Bar.Opens;
  // Only bars that have a range can show movement, so a bar without one never sets FMoved.
  FMoved = FMoved || (Bar.Range && (Bar.High != Bar.Close || Bar.Low != Bar.Close));
  FBars.push_back({Bar.Close, Bar.High, Bar.Low, Bar.Open});
  // With Keep 3 and five bars taken, the first two are dropped and FBefore ends at 2, so the kept
  // bars can still be counted from the file's first.
  if (FBars.size() > FKeep) {
    FBars.pop_front();
    ++FBefore;
  }
}

THistory THistoryTail::History() const {
  THistory H;
  H.Bars.assign(FBars.begin(), FBars.end());
  // A range needs every bar taken to have one, and at least one bar whose high or low differs from
  // its close.
  H.HasRange = !H.Bars.empty() && FRange && FMoved;
  H.HasOpen = H.HasRange && FOpens;
  H.Before = FBefore;
  return H;
}

THistoryFile LoadHistory(const std::string& FileName) {
  THistoryFile File;
  // The extension is compared upper-cased, so ".sav" and ".Sav" also match.
  if (UpperCase(ExtractFileExt(FileName)) == ".SAV") {
    const TSignalRecord Record = ReadSignalFile(FileName);
    const std::vector<std::string> Prices = LoadedPriceList(Record);
    // A signal file gives closes only, so its history has no range and no opens.
    File.History = HistoryOfPrices(Prices, {}, {});
    File.Instrument = InstrumentKey(Record.Instrument);
    File.TimeFrame = Record.TimeFrame;
    File.QuotedDecimals = QuotedDecimals(Prices);
    return File;
  }
  const TPriceHistory Read = ReadPriceHistory(FileName);
  const TFileName Name = InstrumentOf(FileName);
  File.Instrument = InstrumentKey(Name.Instrument);
  File.TimeFrame = Name.TimeFrame;
  // The decimals stay unset when the export had no closes.
  if (!Read.Close.empty()) File.QuotedDecimals = QuotedDecimals(Read.MostDecimals);
  File.History = HistoryOf(Read.Close, Read.High, Read.Low, Read.Open);
  return File;
}

}  // namespace qv
