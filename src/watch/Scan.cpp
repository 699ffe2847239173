#include "watch/Scan.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "backtest/History.h"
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

// With a record asked for, the whole history of the content the signals were read from; a
// history that cannot be read leaves the signals alone and says why there is no record.
void ReadHistoryFor(TScanRead& Read, const std::string& FileName, const std::string& Text, const TScanSettings& Settings) {
  if (Settings.RecordBars <= 0) return;
  try {
    Read.History = std::make_shared<const THistory>(HistoryOfExport(FileName, Text));
  } catch (...) {
    Read.HistoryError = CurrentErrorText();
  }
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
  TScanInput In = NamedInput(FileName, Settings);
  const TExportFormat* Format = ExportFormatOf(FileName);
  if (Format == nullptr) throw Exception(SUnsupportedFormat);

  TStringList Prices;
  Format->ReadPrices(TExportSource{FileName, Text}, Prices);
  In.Prices = Prices.Count();
  In.LastTime = Format->NewestBarTime(Text);
  // The settings of the instrument and time frame, as a window loading the file shows them.
  const TInstrumentOptions Options = LoadInstrumentOptions(In.Instrument, In.TimeFrame, QuotedDecimals(Prices.Items()),
                                                           Settings.OptionsFile.empty() ? OptionsFileName() : Settings.OptionsFile);
  TSignalSettings Signal;
  Signal.StopLoss = Options.StopLoss;
  Signal.TakeProfit = Options.TakeProfit;
  Signal.Decimals = Settings.Decimals.value_or(Options.Decimals);

  // Load reads the ten newest prices, saying where a bad one is; Calculate the older ones of
  // the long-term series.
  const int n = Prices.Count();
  const int Count = std::max(SeriesFields, std::min(LongTermLimit, n));
  std::vector<double> Closes(static_cast<std::size_t>(Count));
  for (int k = Count - SeriesFields; k < Count; ++k) {
    const int Line = n - Count + k;
    Closes[static_cast<std::size_t>(k)] = LoadedPrice(Line >= 0 ? Prices[Line] : std::string(), Line, n, FileName);
  }
  for (int k = 0; k < Count - SeriesFields; ++k) Closes[static_cast<std::size_t>(k)] = StrToFloat(Prices[n - Count + k]);
  const TSignalInputs Inputs = LoadedSignalInputs(Closes, Signal);
  In.Short = Inputs.Short;
  In.Long = Inputs.Long;
  In.LastPrice = Trim(PriceText(In.Short.Last, Signal.Decimals));
  return In;
}

TScanRead ScanReadOf(const std::string& FileName, const std::optional<std::string>& Text, const std::string& Error,
                     const TScanSettings& Settings) {
  TScanRead Read;
  Read.Input = NamedInput(FileName, Settings);
  if (!Text) {
    Read.Error = Error;
    return Read;
  }
  try {
    Read.Input = ScanInputOf(FileName, *Text, Settings);
    ReadHistoryFor(Read, FileName, *Text, Settings);
  } catch (...) {
    Read.Error = CurrentErrorText();
  }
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

double TScanner::Progress() const {
  const long long Total = FBatch.EpochsTotal();
  return Total > 0 ? std::min(1.0, static_cast<double>(FBatch.EpochsDone()) / static_cast<double>(Total)) : 0.0;
}

std::vector<TScanRead> ReadScanFiles(std::span<const std::string> Files, const TScanSettings& Settings,
                                     std::chrono::milliseconds Interval, std::chrono::milliseconds Patience) {
  // Until it is read, an input names its file, instrument and time frame.
  std::vector<TScanRead> Reads(Files.size());
  for (std::size_t i = 0; i < Files.size(); ++i) {
    Reads[i].Input = NamedInput(Files[i], Settings);
  }
  std::vector<TFileLook> Looks(Files.size());
  std::vector<bool> Done(Files.size(), false);
  const auto Start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < Files.size(); ++i) Looks[i] = LookAt(Files[i]);
  // A file untouched for Interval already is as quiet as two looks that far apart can show:
  // it is read at once; the others after a wait.
  for (bool FirstPass = true;; FirstPass = false) {
    if (!FirstPass) std::this_thread::sleep_for(Interval);
    const auto Now = std::chrono::system_clock::now();
    bool Waiting = false;
    for (std::size_t i = 0; i < Files.size(); ++i) {
      if (Done[i]) continue;
      const auto Quiet = Now.time_since_epoch() - std::chrono::nanoseconds(Looks[i].Modified);
      if (FirstPass && Looks[i].Error == 0 && Quiet < Interval) {
        Waiting = true;
        continue;
      }
      try {
        if (const std::optional<std::string> Text = ReadCompleteText(Files[i], Looks[i], Now)) {
          Reads[i].Input = ScanInputOf(Files[i], *Text, Settings);
          ReadHistoryFor(Reads[i], Files[i], *Text, Settings);
          Reads[i].Error.clear();
          Done[i] = true;
          continue;
        }
      } catch (...) {
        Reads[i].Error = CurrentErrorText();
        Done[i] = true;
        continue;
      }
      Looks[i] = LookAt(Files[i]);
      Waiting = true;
    }
    if (!Waiting) break;
    if (std::chrono::steady_clock::now() - Start >= Patience) {
      for (std::size_t i = 0; i < Files.size(); ++i)
        if (!Done[i]) Reads[i].Error = SStillWritten;
      break;
    }
  }
  return Reads;
}

}  // namespace qv
