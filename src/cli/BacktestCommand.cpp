/*
 * Runs the backtest command on one history file or on several, and prints the outcome. With one
 * file, RunOne loads it and builds settings from the instrument's stored options, with the command
 * line taking precedence. It runs TBacktest while a progress line updates on standard error, then
 * writes the per-bar CSV, a JSON line or a text summary. With several files, RunSeveral loads them
 * all first, turning a load error into that file's row. It hands every loaded file to one RunMany
 * call and maps the outcomes back through JobOf. Fields, Baseline and Json turn the report records
 * into the JSON objects that both paths print.
 */
#include "cli/BacktestCommand.h"

#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>
#include <vector>

#include "backtest/History.h"
#include "backtest/Report.h"
#include "calculator/TypicalMove.h"
#include "cli/InputFiles.h"
#include "cli/Output.h"
#include "cli/TerminalServices.h"
#include "files/Instrument.h"
#include "files/Options.h"
#include "rtl/OutputFiles.h"
#include "rtl/SysUtils.h"
#include "watch/Scan.h"

namespace qv {

namespace {

// The figures of one way of trading, as the fields of a JSON object.
cli::TJson Fields(const TStrategyStats& S) {
  using cli::JsonNumber;
  // The interval bounds are written only when a hit rate was scored; without one, both are null,
  // like hitRate itself.
  const bool Scored = S.HitRate.has_value();
  return {{"buy", S.Buy},
          {"sell", S.Sell},
          {"noTrade", S.NoTrade},
          {"trades", S.Trades},
          {"won", S.Won},
          {"lost", S.Lost},
          {"horizon", S.Horizon},
          {"open", S.Open},
          {"closed", S.Closed},
          {"flat", S.Flat},
          {"hitRate", JsonNumber(S.HitRate)},
          {"hitRateLow", Scored ? JsonNumber(S.HitInterval.Low) : nullptr},
          {"hitRateHigh", Scored ? JsonNumber(S.HitInterval.High) : nullptr},
          {"pips", JsonNumber(S.Pips)},
          {"meanPips", JsonNumber(S.MeanPips)},
          {"profitFactor", JsonNumber(S.ProfitFactorValue)},
          {"maxDrawdown", JsonNumber(S.MaxDrawdown)},
          {"openPips", JsonNumber(S.OpenPips)}};
}

// A baseline's figures with its hits beside the signal's on the bars both traded.
cli::TJson Baseline(const TStrategyStats& S, const TPairedStats& P) {
  using cli::JsonNumber;
  cli::TJson Out = Fields(S);
  // Rates are taken over the bars both ways traded: 30 hits on 40 shared bars gives 0.75. With no
  // shared bar the rate is null instead of a division by zero.
  const auto Rate = [&](int Hits) { return P.Bars > 0 ? JsonNumber(static_cast<double>(Hits) / P.Bars) : nullptr; };
  Out["sameBars"] = {{"bars", P.Bars},
                     {"hits", P.BaselineHits},
                     {"hitRate", Rate(P.BaselineHits)},
                     {"signalHits", P.SignalHits},
                     {"signalHitRate", Rate(P.SignalHits)}};
  return Out;
}

cli::TJson Json(const TSeriesReport& R) {
  using cli::JsonNumber;
  const TVerdict& V = R.Verdict;
  cli::TJson Out = Fields(R.Signal.Stats);
  // Each p-value compares the signal's record against chance or against one baseline on the same
  // bars; the verdict sentence is reported beside them.
  Out["pValueVsChance"] = JsonNumber(V.PValueVsChance);
  Out["pValueVsLastMove"] = JsonNumber(V.VsLastMove.PValue());
  Out["pValueVsAlwaysBuy"] = JsonNumber(V.VsAlwaysBuy.PValue());
  Out["verdict"] = V.Sentence;
  Out["predictionError"] = JsonNumber(R.PredictionError);
  Out["noChangeError"] = JsonNumber(R.NoChangeError);
  Out["baselines"] = {{"lastMove", Baseline(R.LastMove.Stats, V.VsLastMove)},
                      {"alwaysBuy", Baseline(R.AlwaysBuy.Stats, V.VsAlwaysBuy)}};
  return Out;
}

cli::TJson Json(const TBacktestResult& R, const std::string& File) {
  const TBacktestSettings& S = R.Settings;
  // File is the name as the caller gave it. A run without a seed shows seed 0.
  return {{"file", File},
          {"bars", R.Bars.size()},
          {"from", S.From},
          {"to", S.To},
          {"historyBars", R.HistoryBars},
          {"runs", S.Runs},
          {"seed", S.Seed.value_or(0)},
          {"stopLoss", S.StopLoss},
          {"takeProfit", S.TakeProfit},
          {"decimals", S.Decimals},
          {"spread", cli::JsonNumber(S.Spread)},
          {"horizon", S.Horizon},
          {"levelsOn", FillRuleKey(R.Fills)},
          {"short", Json(R.Short)},
          {"long", Json(R.Long)}};
}

// A progress line on standard error while the backtest teaches, for a person at a terminal.
class TProgressLine {
public:
  TProgressLine(const TBacktest& Backtest, int Bars) {
    // The line is drawn only when standard error is a terminal; otherwise FThread stays empty and
    // no thread runs.
    if (isatty(STDERR_FILENO) == 0) return;
    // Backtest is captured by reference, so it must outlive this object. Both callers put the
    // TProgressLine in an inner block, so its thread is stopped and joined before anything else is
    // printed.
    FThread = std::jthread([&Backtest, Bars](std::stop_token Stop) {
      while (!Stop.stop_requested()) {
        std::fprintf(stderr, "\rBacktest of %d bars: %3d%%", Bars, static_cast<int>(100 * Backtest.Progress()));
        // Sleeping in 20 ms slices redraws about every 200 ms but still notices a stop request
        // within 20 ms.
        for (int i = 0; i < 10 && !Stop.stop_requested(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      // Blanks the line with 40 spaces and returns the cursor, so later output starts on a clean
      // line.
      std::fprintf(stderr, "\r%40s\r", "");
    });
  }

private:
  // The jthread destructor requests stop and joins, which is what ends the drawing loop.
  std::jthread FThread;
};

// The line telling that the levels lie within the typical move of one bar, on standard error.
void NoteLevelsWithinMove(const THistory& History, const TBacktestSettings& S) {
  std::vector<double> Closes;
  Closes.reserve(History.Bars.size());
  for (const TBar& Bar : History.Bars) Closes.push_back(Bar.Close);
  // The notice rests on the typical bar move of the closes; when none can be derived, nothing is
  // printed.
  const std::optional<double> Move = TypicalBarMove(Closes);
  if (!Move) return;
  // Only the stop loss, take profit and decimals are filled in; every other field keeps its
  // default.
  TSignalSettings Signal;
  Signal.StopLoss = S.StopLoss;
  Signal.TakeProfit = S.TakeProfit;
  Signal.Decimals = S.Decimals;
  if (const std::string Notice = LevelsWithinMoveNotice(Signal, *Move); !Notice.empty())
    std::fprintf(stderr, "%s\n", Notice.c_str());
}

// The settings of a file's backtest: the stored settings of its instrument and time frame, as
// a window loading the file would show them; what the command line gives wins.
TBacktestSettings SettingsOf(const TBacktestOptions& O, const THistoryFile& File) {
  // Precedence: the time frame from the command line, then the file's own, then
  // NewWindowTimeFrame.
  const int TimeFrame = O.TimeFrame.value_or(File.TimeFrame.value_or(NewWindowTimeFrame));
  const TInstrumentOptions Options = LoadInstrumentOptions(File.Instrument, TimeFrame, File.QuotedDecimals);

  TBacktestSettings S;
  S.StopLoss = O.StopLoss.value_or(Options.StopLoss);
  S.TakeProfit = O.TakeProfit.value_or(Options.TakeProfit);
  S.Decimals = O.Decimals.value_or(Options.Decimals);
  // The trainings per signal fall back to the stored number when --runs is not given.
  S.Runs = O.Runs.value_or(LoadTrainingsPerSignal());
  S.Spread = O.Spread;
  S.Horizon = O.Horizon;
  S.Seed = O.Seed;
  S.Threads = O.Jobs;
  S.From = O.From;
  S.To = O.To;
  return S;
}

int RunOne(const TBacktestOptions& O, const std::string& Name, TTerminalServices& Terminal) {
  // An output the rule refuses (a device, the input itself) is told before the walk.
  const bool CsvOnOutput = O.Csv == "-";
  if (O.Csv && !CsvOnOutput) CheckOutputFile(*O.Csv, std::vector<std::string>{Name});
  // Errors raised from here until the subject is cleared after the walk are shown as being about
  // this history file.
  Terminal.Subject = Name;  // what goes wrong from here to the CSV is about the history
  const THistoryFile File = LoadHistory(Name);
  const TBacktestSettings S = SettingsOf(O, File);
  // The range is used only to count the bars for the progress line, To - From + 1. Run itself
  // receives the unresolved settings S.
  const TBacktestSettings Range = ResolveRange(S, static_cast<int>(File.History.Bars.size()));

  TBacktest Backtest;
  std::optional<TBacktestResult> Result;
  {
    const TProgressLine Progress(Backtest, Range.To - Range.From + 1);
    Result = Backtest.Run(File.History, S);
  }
  // Printed after the progress block has closed, so the notice does not land on the progress line.
  NoteLevelsWithinMove(File.History, S);
  Terminal.Subject.clear();
  // A CSV on standard output replaces the summary entirely.
  if (CsvOnOutput) {
    cli::PrintLines(BacktestCsv(*Result));
    return 0;
  }
  // A CSV written to a file is added to the output; the JSON or text summary is still printed.
  if (O.Csv) WriteBacktestCsv(*Result, *O.Csv);
  if (O.Json)
    cli::Print(cli::JsonText(Json(*Result, Name)) + "\n");
  else
    cli::PrintLines("Backtest of " + cli::ShownOnOutput(Name) + "\n" + SummaryText(*Result));
  return 0;
}

// The files' rows: name, bars tested, and each series' record; a failed file, its error.
std::string FilesTable(const std::vector<std::string>& Files, const std::vector<TBacktestOutcome>& Outcomes,
                       const std::vector<std::string>& Errors) {
  std::vector<std::vector<std::string>> Rows{{"File", "Bars", "Short term", "Long term"}};
  for (std::size_t i = 0; i < Files.size(); ++i) {
    const std::string Name = cli::ShownOnOutput(ExtractFileName(Files[i]));
    // A failed file's row has only the name and its error, no record cells.
    if (!Errors[i].empty()) {
      Rows.push_back({Name, cli::ShownOnOutput(Errors[i])});
      continue;
    }
    const TBacktestResult& R = *Outcomes[i].Result;
    // The Bars column shows the tested bar range, for example "1-500", taken from the result's
    // settings.
    Rows.push_back({Name, std::to_string(R.Settings.From) + "-" + std::to_string(R.Settings.To), RecordText(R.Short),
                    RecordText(R.Long)});
  }
  return cli::AlignedColumns(Rows);
}

int RunSeveral(const TBacktestOptions& O) {
  const std::size_t Count = O.Files.size();
  // Files is sized once and never grows, because each job keeps a pointer to an element's History.
  std::vector<THistoryFile> Files(Count);
  std::vector<std::string> Errors(Count);
  std::vector<TBacktestJob> Jobs;
  // Count acts as the "no job" mark for a file that failed before it could be queued.
  std::vector<std::size_t> JobOf(Count, Count);  // the job of each file read
  int Bars = 0;
  for (std::size_t i = 0; i < Count; ++i) {
    try {
      cli::CheckInputFile(O.Files[i]);
      Files[i] = LoadHistory(O.Files[i]);
      const TBacktestSettings S = SettingsOf(O, Files[i]);
      const TBacktestSettings Range = ResolveRange(S, static_cast<int>(Files[i].History.Bars.size()));
      // The bar counts of all files are added together so that one progress line covers the whole
      // run.
      Bars += Range.To - Range.From + 1;
      JobOf[i] = Jobs.size();
      Jobs.push_back({&Files[i].History, S});
    } catch (...) {
      // Any failure while checking or loading becomes that file's error, and the loop goes on with
      // the next file.
      Errors[i] = CurrentErrorText();
    }
  }
  TBacktest Backtest;
  std::vector<TBacktestOutcome> Outcomes(Count);
  {
    const TProgressLine Progress(Backtest, Bars);
    std::optional<std::vector<TBacktestOutcome>> Run = Backtest.RunMany(Jobs);
    for (std::size_t i = 0; i < Count; ++i) {
      if (JobOf[i] == Count) continue;
      Outcomes[i] = std::move((*Run)[JobOf[i]]);
      if (!Outcomes[i].Error) continue;
      try {
        // Rethrowing the job's stored exception lets CurrentErrorText word it the same way as a
        // load error.
        std::rethrow_exception(Outcomes[i].Error);
      } catch (...) {
        Errors[i] = CurrentErrorText();
      }
    }
  }
  // The exit status is 1 if any file failed, but every file is still printed.
  bool Failed = false;
  std::string Lines;
  for (std::size_t i = 0; i < Count; ++i) {
    Failed = Failed || !Errors[i].empty();
    // JSON output has one line per file, in the order given; a failed file becomes {"file",
    // "error"}.
    if (O.Json)
      Lines += cli::JsonText(Errors[i].empty() ? Json(*Outcomes[i].Result, O.Files[i])
                                               : cli::TJson{{"file", O.Files[i]}, {"error", Errors[i]}}) +
               "\n";
  }
  if (O.Json)
    cli::Print(Lines);
  else
    cli::PrintLines(FilesTable(O.Files, Outcomes, Errors));
  return Failed ? 1 : 0;
}

}  // namespace

int RunBacktestCommand(const TBacktestOptions& O, TTerminalServices& Terminal) {
  // Exactly one file takes the RunOne path, with its CSV option and error subject. Any other count
  // goes to RunSeveral, which never sets a subject.
  return O.Files.size() == 1 ? RunOne(O, O.Files.front(), Terminal) : RunSeveral(O);
}

}  // namespace qv
