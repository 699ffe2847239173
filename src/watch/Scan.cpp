#include "watch/Scan.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <memory>

#include "backtest/History.h"
#include "backtest/Record.h"
#include "calculator/NeuralNetExtend.h"
#include "calculator/SignalInputs.h"
#include "files/ExportFormats.h"
#include "files/Options.h"
#include "rtl/AppServices.h"
#include "rtl/Classes.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"
#include "rtl/TextFiles.h"

namespace qv {

namespace {

// What the scan keeps of the prices of an export as they are read.
struct TNewestPrices {
  int Count = 0;                      // prices read
  std::optional<int> MostWritten;     // the most decimals a price is written with
  std::deque<std::string> Newest;     // the newest LongTermLimit prices, oldest first
  void Take(std::string_view Price) {
    ++Count;
    if (const std::optional<int> Decimals = WrittenDecimals(Price)) MostWritten = std::max(MostWritten.value_or(0), *Decimals);
    Newest.emplace_back(Price);
    if (Newest.size() > static_cast<std::size_t>(LongTermLimit)) Newest.pop_front();
  }
};

// The streams a Calculate draws from after the program's stream was seeded with Seed. One
// training: the short-term signal draws from the seed on, the long-term one after its
// reseeds. Several: each series draws a seed for its trainings from the program's stream.
struct TSeeds {
  std::uint64_t Short = 0, Long = 0;
};
TSeeds ConsensusSeeds(std::uint64_t Seed) {
  TRandomStream Program = TrainingStream(Seed);
  TSeeds S;
  S.Short = DrawSeed(Program);
  S.Long = DrawSeed(Program);
  return S;
}

TTrainingTask TaskOf(const TSeriesInput& Series, int Runs, std::uint64_t Seed, std::uint64_t ConsensusSeed, int Skip,
                     int Run) {
  if (Runs == 1) return {&Series, TrainingStream(Seed, Skip)};
  return {&Series, TrainingStream(MixSeed(ConsensusSeed, 0, static_cast<std::uint64_t>(Run)))};
}

// A series' result from its trainings, as Calculate shows it; raises the first failure.
TScanSeries SeriesOf(std::span<const TTraining> Trainings, const TSeriesInput& Series) {
  for (const TTraining& T : Trainings)
    if (T.Error) std::rethrow_exception(T.Error);
  TScanSeries R;
  R.NoData = false;
  if (Trainings.size() == 1) {
    R.Decision = Trainings[0].Decision;
    R.Predicted = Trainings[0].Predicted;
  } else {
    R.Consensus = ConsensusOf(Trainings);
    R.Decision = ConsensusDecision(R.Consensus, Series.Last, Series.Settings, *Series.Rule);
    R.Predicted = R.Consensus.Predicted;
  }
  R.Texts = ResultTexts(R.Decision, R.Predicted, Series.Settings.Decimals);
  return R;
}

// What one reading of an export gives a scan: what is kept of its prices, its newest bar's
// time and, with a record asked for, the last bars of its history, with each reader's error.
struct TExportScan {
  TNewestPrices Prices;
  std::string Time;
  std::exception_ptr PricesError;
  std::optional<THistoryTail> Tail;
  std::exception_ptr HistoryError;
};

// Reads an export once with the readers of Format; raises the file's own errors.
TExportScan ScanExport(const TExportFormat& Format, const TExportSource& Source, int RecordBars) {
  TExportScan Scan;
  const std::unique_ptr<TExportReader> Prices =
      Format.PriceReader(Source.FileName, [&](std::string_view Price) { Scan.Prices.Take(Price); });
  const std::unique_ptr<TExportReader> Time = Format.BarTimeReader(Scan.Time);
  std::unique_ptr<TExportReader> Bars;
  if (RecordBars > 0) {
    Scan.Tail.emplace(RecordHistoryBars(RecordBars));
    Bars = Format.BarReader(Source.FileName, [&](const TBarRead& Bar) { Scan.Tail->Take(Bar); });
  }
  std::vector<TExportReader*> Readers{Prices.get(), Time.get()};
  if (Bars) Readers.push_back(Bars.get());
  const std::vector<std::exception_ptr> Errors = ReadExport(Source, Readers);
  Scan.PricesError = Errors[0];
  if (Bars) Scan.HistoryError = Errors[2];
  return Scan;
}

// The input of a scanned export, as a new window loading it reads it; raises what Load and
// Calculate raise for it.
TScanInput InputOf(const std::string& FileName, const TExportScan& Scan, const TScanSettings& Settings) {
  if (Scan.PricesError) std::rethrow_exception(Scan.PricesError);
  TScanInput In = NamedInput(FileName, Settings);
  const TNewestPrices& Prices = Scan.Prices;
  In.Prices = Prices.Count;
  In.LastTime = Scan.Time;
  // The settings of the instrument and time frame, as a window loading the file shows them.
  const TInstrumentOptions Options = LoadInstrumentOptions(
      In.Instrument, In.TimeFrame, Prices.MostWritten ? std::optional<int>(QuotedDecimals(*Prices.MostWritten)) : std::nullopt,
      Settings.OptionsFile.empty() ? OptionsFileName() : Settings.OptionsFile);
  TSignalSettings Signal;
  Signal.StopLoss = Options.StopLoss;
  Signal.TakeProfit = Options.TakeProfit;
  Signal.Decimals = Settings.Decimals.value_or(Options.Decimals);

  // Load reads the ten newest prices, saying where a bad one is; Calculate the older ones of
  // the long-term series, refusing one that is no usable price as it does.
  const int n = Prices.Count;
  const int Count = std::max(SeriesFields, std::min(LongTermLimit, n));
  const auto PriceAt = [&](int Line) { return Prices.Newest[Prices.Newest.size() - static_cast<std::size_t>(n - Line)]; };
  std::vector<double> Closes(static_cast<std::size_t>(Count));
  for (int k = Count - SeriesFields; k < Count; ++k) {
    const int Line = n - Count + k;
    Closes[static_cast<std::size_t>(k)] = LoadedPrice(Line >= 0 ? PriceAt(Line) : std::string(), Line, n, FileName);
  }
  for (int k = 0; k < Count - SeriesFields; ++k)
    Closes[static_cast<std::size_t>(k)] = ListedPrice(PriceAt(n - Count + k), n - Count + k, n);
  const TSignalInputs Inputs = LoadedSignalInputs(Closes, Signal);
  In.Short = Inputs.Short;
  In.Long = Inputs.Long;
  In.LastPrice = Trim(PriceText(In.Short.Last, Signal.Decimals));
  return In;
}

// The scan's read of the export FileName from Source: its input, or the error of its load;
// with a record asked for, the last bars of its history, or why there are none. Raises the
// file's own errors.
TScanRead ReadForScan(const std::string& FileName, const TExportSource& Source, const TScanSettings& Settings) {
  TScanRead Read;
  Read.Input = NamedInput(FileName, Settings);
  const TExportFormat* Format = ExportFormatOf(FileName);
  if (Format == nullptr) {
    Read.Error = ErrorBoxText(SUnsupportedFormat);
    return Read;
  }
  TExportScan Scan = ScanExport(*Format, Source, Settings.RecordBars);
  try {
    Read.Input = InputOf(FileName, Scan, Settings);
  } catch (...) {
    Read.Error = CurrentErrorText();
    return Read;
  }
  if (!Scan.Tail) return Read;
  try {
    if (Scan.HistoryError) std::rethrow_exception(Scan.HistoryError);
    Read.History = std::make_shared<const THistory>(Scan.Tail->History());
  } catch (...) {
    Read.HistoryError = CurrentErrorText();
  }
  return Read;
}

}  // namespace

std::string CurrentErrorText() {
  try {
    throw;
  } catch (const Exception& E) {
    return ErrorBoxText(E.Message());
  } catch (const std::exception& E) {
    return ErrorBoxText(E.what());
  }
}

TScanInput NamedInput(const std::string& FileName, const TScanSettings& Settings) {
  TScanInput In;
  In.File = FileName;
  const TFileName Name = InstrumentOf(FileName);
  In.Instrument = Name.Instrument;
  In.TimeFrame = Settings.TimeFrame.value_or(Name.TimeFrame.value_or(NewWindowTimeFrame));
  return In;
}


TScanInput ScanInputOf(const std::string& FileName, const std::string& Text, const TScanSettings& Settings) {
  const TExportFormat* Format = ExportFormatOf(FileName);
  if (Format == nullptr) throw Exception(SUnsupportedFormat);
  return InputOf(FileName, ScanExport(*Format, TExportSource{FileName, Text}, 0), Settings);
}

TContentReader ScanReader(const TScanSettings& Settings) {
  return [Settings](const std::string& FileName, TTextLineReader& Lines) -> std::any {
    return ReadForScan(FileName, TExportSource{FileName, {}, &Lines}, Settings);
  };
}

TScanRead ScanReadOf(const std::string& FileName, const TFileChange& Change, const TScanSettings& Settings) {
  if (const auto* Read = std::any_cast<TScanRead>(&Change.Content)) return *Read;
  TScanRead Read;
  Read.Input = NamedInput(FileName, Settings);
  Read.Error = Change.Error;
  return Read;
}

std::optional<std::vector<TScanResult>> TScanner::Run(std::span<const TScanRead> Reads, const TScanSettings& Settings,
                                                      std::stop_token Stop, TRecordBook* Records) {
  const int Runs = std::clamp(Settings.Runs, 1, MaxTrainings);
  TRandomStream Clock;  // fresh seeds when none is given: its first reseed takes the clock
  std::vector<TScanResult> Results(Reads.size());
  std::vector<TTrainingTask> Tasks;
  std::vector<std::size_t> FirstTask(Reads.size(), 0);
  for (std::size_t i = 0; i < Reads.size(); ++i) {
    TScanResult& R = Results[i];
    R.Input = Reads[i].Input;
    R.File = R.Input.File;
    R.Error = Reads[i].Error;
    if (!R.Ok()) continue;
    R.Seed = Settings.Seed ? *Settings.Seed : DrawSeed(Clock);
    const TSeeds Seeds = Runs > 1 ? ConsensusSeeds(R.Seed) : TSeeds{};
    FirstTask[i] = Tasks.size();
    for (int k = 0; k < Runs; ++k) Tasks.push_back(TaskOf(R.Input.Short, Runs, R.Seed, Seeds.Short, 0, k));
    for (int k = 0; k < Runs; ++k) Tasks.push_back(TaskOf(R.Input.Long, Runs, R.Seed, Seeds.Long, ReseedsPerSignal, k));
  }
  FBatch.SetThreadCount(Settings.Threads);
  FBatch.ResetProgress(static_cast<long long>(Tasks.size()) * LearningEpochs);
  const std::optional<std::vector<TTraining>> Trainings = FBatch.Train(Tasks, Stop);
  if (!Trainings) return std::nullopt;
  const auto Now = std::chrono::system_clock::now();
  for (std::size_t i = 0; i < Reads.size(); ++i) {
    TScanResult& R = Results[i];
    if (!R.Ok()) continue;
    const std::span<const TTraining> Of(*Trainings);
    try {
      R.Short = SeriesOf(Of.subspan(FirstTask[i], static_cast<std::size_t>(Runs)), R.Input.Short);
      R.Long = SeriesOf(Of.subspan(FirstTask[i] + static_cast<std::size_t>(Runs), static_cast<std::size_t>(Runs)),
                          R.Input.Long);
      R.Calculated = Now;
    } catch (...) {
      R.Error = CurrentErrorText();
      R.Short = R.Long = {};
    }
  }
  if (Settings.RecordBars > 0 && Records != nullptr && !TakeRecords(Results, Reads, Settings, *Records, Stop))
    return std::nullopt;
  return Results;
}

bool TScanner::TakeRecords(std::vector<TScanResult>& Results, std::span<const TScanRead> Reads,
                           const TScanSettings& Settings, TRecordBook& Records, std::stop_token Stop) {
  std::vector<TRecordJob> Jobs;
  std::vector<std::size_t> Of;  // the result of each job
  for (std::size_t i = 0; i < Results.size(); ++i) {
    TScanResult& R = Results[i];
    if (!R.Ok()) continue;
    if (!Reads[i].History) {
      R.RecordError = Reads[i].HistoryError;
      continue;
    }
    // The record of the signals as the file's were computed: their levels, decimals and trainings.
    TRecordJob Job{R.File, Reads[i].History.get(), {}, Settings.RecordBars};
    Job.Settings.StopLoss = R.Input.Short.Settings.StopLoss;
    Job.Settings.TakeProfit = R.Input.Short.Settings.TakeProfit;
    Job.Settings.Decimals = R.Input.Short.Settings.Decimals;
    Job.Settings.Runs = std::clamp(Settings.Runs, 1, MaxTrainings);
    Job.Settings.Threads = Settings.Threads;
    Jobs.push_back(std::move(Job));
    Of.push_back(i);
  }
  std::optional<std::vector<TRecordOutcome>> Outcomes = Records.Records(Jobs, FBatch, Stop);
  if (!Outcomes) return false;
  for (std::size_t j = 0; j < Jobs.size(); ++j) {
    Results[Of[j]].Record = std::move((*Outcomes)[j].Record);
    Results[Of[j]].RecordError = std::move((*Outcomes)[j].Error);
  }
  return true;
}

double TScanner::Progress() const { return FBatch.Progress(); }

std::vector<TScanRead> ReadScanFiles(std::span<const std::string> Files, const TScanSettings& Settings,
                                     std::chrono::milliseconds Interval, std::chrono::milliseconds Patience) {
  TFileWatch Watch(std::vector<std::string>(Files.begin(), Files.end()));
  const std::vector<TFileChange> First = *FirstContents(Watch, ScanReader(Settings), Interval, Patience);
  std::vector<TScanRead> Reads;
  for (const TFileChange& Change : First) Reads.push_back(ScanReadOf(Files[Change.Index], Change, Settings));
  return Reads;
}

}  // namespace qv
