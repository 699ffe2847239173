#include "watch/Scan.h"

#include <algorithm>
#include <exception>

#include "calculator/NeuralNetExtend.h"
#include "files/Options.h"
#include "files/PriceExports.h"
#include "rtl/AppServices.h"
#include "rtl/Classes.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"
#include "rtl/TextFiles.h"

namespace qv {

namespace {

const char* const SUnsupported = "Unsupported file format!";

constexpr int ShortTermFields = 10;
constexpr int LongTermLimit = 50;  // the most prices of a loaded list the long-term series learns

// Time frame codes of file names, by time frame index.
constexpr std::array<std::string_view, TimeFrameCount> TimeFrameCodes = {"M5", "M15", "M30", "H1", "H4", "D1", "W1"};

bool IsNamePartEnd(char c) { return c == '-' || c == '_' || c == ' ' || c == '.'; }

std::string_view LastLine(std::string_view Text) {
  while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r')) Text.remove_suffix(1);
  const std::size_t End = Text.find_last_of("\r\n");
  return End == std::string_view::npos ? Text : Text.substr(End + 1);
}

std::string_view FirstLine(std::string_view Text) { return Text.substr(0, Text.find_first_of("\r\n")); }

// The line Index (from 0) of Text, or empty.
std::string_view LineOf(std::string_view Text, int Index) {
  for (int i = 0; i < Index && !Text.empty(); ++i) {
    const std::size_t End = Text.find_first_of("\r\n");
    if (End == std::string_view::npos) return {};
    Text.remove_prefix(End + (Text.substr(End, 2) == "\r\n" ? 2 : 1));
  }
  return FirstLine(Text);
}

std::string Joined(const TStringList& Fields, int Date, int Time) {
  std::string Out;
  if (Date >= 0 && Date < Fields.Count()) Out = Fields[Date];
  if (Time >= 0 && Time < Fields.Count()) Out += (Out.empty() ? "" : " ") + Fields[Time];
  return Out;
}

int ColumnNamed(const TStringList& Fields, std::string_view Name) {
  for (int i = 0; i < Fields.Count(); ++i)
    if (UpperCase(Fields[i]) == UpperCase(Name)) return i;
  return -1;
}

// The date and time of the newest bar, as the export writes them: the first two fields of a
// classic Metatrader line, the "<DATE>" and "<TIME>" columns of the newer one, the "Date" and
// "Time" columns a DealBook360 TXT names, the last two text cells of an XML export.
std::string LastBarTime(std::string_view Text, const std::string& Extension) {
  if (Extension == ".XML") {
    std::vector<std::string> Cells;
    constexpr std::string_view Cell = "<Data ss:Type=\"String\">";
    for (std::size_t At = Text.rfind(Cell); At != std::string_view::npos && Cells.size() < 2;
         At = At == 0 ? std::string_view::npos : Text.rfind(Cell, At - 1)) {
      const std::size_t Line = Text.find_first_of("\r\n", At);
      Cells.insert(Cells.begin(), TextBetween(Text.substr(At, Line == std::string_view::npos ? Line : Line - At), Cell,
                                              "</Data>"));
    }
    if (Cells.size() == 2 && (Cells[0] == "Date" || Cells[1] == "Time")) return {};  // the column names
    return Cells.size() == 2 ? Cells[0] + " " + Cells[1] : std::string();
  }
  TStringList Last, Columns;
  SplitFields(LastLine(Text), &Last);
  if (Extension == ".TXT") {
    SplitFields(LineOf(Text, 2), &Columns);
    return Joined(Last, ColumnNamed(Columns, "Date"), ColumnNamed(Columns, "Time"));
  }
  SplitFields(FirstLine(Text), &Columns);
  if (ColumnNamed(Columns, "<CLOSE>") >= 0)
    return Joined(Last, ColumnNamed(Columns, "<DATE>"), ColumnNamed(Columns, "<TIME>"));
  return Joined(Last, 0, 1);
}

// The prices of an export's text as the Load command reads them from the file. The readers
// read files: the text goes through a private copy, so that what is read is what was taken
// as complete, whatever happens to the file meanwhile.
TStringList LoadedPrices(const std::string& FileName, const std::string& Text, const std::string& Extension) {
  const TTemporaryFile Copy = WriteTextFileExclusive(Text, "quorvane-scan-", Extension);
  TStringList Prices;
  try {
    if (Extension == ".CSV") ReadCsvPrices(Copy.Path(), Prices);
    else if (Extension == ".XML") ReadXmlPrices(Copy.Path(), Prices);
    else ReadTxtPrices(Copy.Path(), Prices);
  } catch (const EStringListError& E) {
    // The error names the line's file: the user's, not the copy.
    std::string Message = E.Message();
    const std::string Copied = ExtractFileName(Copy.Path());
    if (const std::size_t At = Message.rfind(Copied); At != std::string::npos)
      Message.replace(At, Copied.size(), ExtractFileName(FileName));
    throw EStringListError(Message);
  }
  return Prices;
}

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


TFileName InstrumentOf(const std::string& FileName) {
  const std::string Name = ExtractFileName(FileName);
  const std::string Extension = ExtractFileExt(Name);
  const std::string Stem = Name.substr(0, Name.size() - Extension.size());
  TFileName Out{Stem, std::nullopt};
  for (std::size_t Start = 0; Start < Stem.size();) {
    std::size_t End = Start;
    while (End < Stem.size() && !IsNamePartEnd(Stem[End])) ++End;
    const std::string Part = UpperCase(Stem.substr(Start, End - Start));
    for (int Index = 0; Index < TimeFrameCount && Start > 0; ++Index)
      if (Part == TimeFrameCodes[static_cast<std::size_t>(Index)]) {
        Out.TimeFrame = Index;
        Out.Instrument = Stem.substr(0, Start - 1);
        return Out;
      }
    Start = End + 1;
  }
  return Out;
}

TScanInput ScanInputOf(const std::string& FileName, const std::string& Text, const TScanSettings& Settings) {
  TScanInput In = NamedInput(FileName, Settings);
  const std::string Extension = UpperCase(ExtractFileExt(FileName));
  if (Extension != ".CSV" && Extension != ".XML" && Extension != ".TXT") throw Exception(SUnsupported);

  // The options of the time frame, as a new window choosing it shows them.
  TSignalSettings Signal;
  int Decimals = DefaultDecimals;
  LoadOptions(In.TimeFrame, Signal.StopLoss, Signal.TakeProfit, Decimals,
              Settings.OptionsFile.empty() ? OptionsFileName() : Settings.OptionsFile);
  Decimals = UsableDecimals(Decimals);
  Signal.Decimals = Decimals;
  Signal.PipFactor = PipFactorOf(Decimals);

  const TStringList Prices = LoadedPrices(FileName, Text, Extension);
  In.Prices = Prices.Count();
  In.LastTime = LastBarTime(Text, Extension);
  // Load: the ten newest prices go to the short-term fields with the window's decimals (a
  // price that is not there reads as an empty text) and from there to the long-term ones.
  const int n = Prices.Count();
  std::array<std::string, ShortTermFields> Fields;
  for (int k = 0; k < ShortTermFields; ++k) {
    const int Line = n - ShortTermFields + k;
    Fields[static_cast<std::size_t>(k)] =
        PriceText(LoadedPrice(Line >= 0 ? Prices[Line] : std::string(), Line, n, FileName), Decimals);
  }
  In.LastPrice = Trim(Fields.back());
  // Calculate: the short-term series is the fields; the long-term one up to 50 prices of the
  // loaded list; both predict from the four newest fields and count levels from the newest.
  for (const std::string& Field : Fields) In.Short.Prices.push_back(StrToFloat(Field));
  for (int k = 0; k < 4; ++k) In.Short.Newest[static_cast<std::size_t>(k)] = In.Short.Prices[6 + static_cast<std::size_t>(k)];
  In.Short.Last = In.Short.Prices.back();
  In.Short.Settings = Signal;
  In.Short.Rule = &ShortTermRule;
  In.Long.Newest = In.Short.Newest;
  In.Long.Last = In.Short.Last;
  In.Long.Settings = Signal;
  In.Long.Rule = &LongTermRule;
  In.LongNoData = n < ShortTermFields;
  const int Count = std::min(LongTermLimit, n);
  for (int j = 0; j < Count && !In.LongNoData; ++j) In.Long.Prices.push_back(StrToFloat(Prices[n - Count + j]));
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
  } catch (...) {
    Read.Error = CurrentErrorText();
  }
  return Read;
}

std::optional<std::vector<TScanResult>> TScanner::Run(std::span<const TScanRead> Reads, const TScanSettings& Settings,
                                                      std::stop_token Stop) {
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
    if (!R.Input.LongNoData)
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
      if (!R.Input.LongNoData)
        R.Long = SeriesOf(Of.subspan(FirstTask[i] + static_cast<std::size_t>(Runs), static_cast<std::size_t>(Runs)),
                          R.Input.Long);
      R.Calculated = Now;
    } catch (...) {
      R.Error = CurrentErrorText();
      R.Short = R.Long = {};
    }
  }
  return Results;
}

double TScanner::Progress() const { return FBatch.Progress(); }

std::vector<TScanRead> ReadScanFiles(std::span<const std::string> Files, const TScanSettings& Settings,
                                     std::chrono::milliseconds Interval, std::chrono::milliseconds Patience) {
  TFileWatch Watch(std::vector<std::string>(Files.begin(), Files.end()));
  const std::vector<TFileChange> First = *FirstContents(Watch, Interval, Patience);
  std::vector<TScanRead> Reads;
  for (const TFileChange& Change : First)
    Reads.push_back(ScanReadOf(Files[Change.Index], Change.Text, Change.Error, Settings));
  return Reads;
}

}  // namespace qv
