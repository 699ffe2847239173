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
#include "cli/Output.h"
#include "cli/TerminalServices.h"
#include "files/Instrument.h"
#include "files/Options.h"
#include "rtl/OutputFiles.h"
#include "rtl/SysUtils.h"

namespace qv {

namespace {

// The figures of one way of trading, as the fields of a JSON object.
cli::TJson Fields(const TStrategyStats& S) {
  using cli::JsonNumber;
  const bool Scored = S.HitRate.has_value();
  return {{"buy", S.Buy},
          {"sell", S.Sell},
          {"noTrade", S.NoTrade},
          {"trades", S.Trades},
          {"won", S.Won},
          {"lost", S.Lost},
          {"horizon", S.Horizon},
          {"open", S.Open},
          {"hitRate", JsonNumber(S.HitRate)},
          {"hitRateLow", Scored ? JsonNumber(S.HitInterval.Low) : nullptr},
          {"hitRateHigh", Scored ? JsonNumber(S.HitInterval.High) : nullptr},
          {"pips", JsonNumber(S.Pips)},
          {"meanPips", JsonNumber(S.MeanPips)},
          {"profitFactor", JsonNumber(S.ProfitFactorValue)},
          {"maxDrawdown", JsonNumber(S.MaxDrawdown)}};
}

cli::TJson Json(const TSeriesReport& R) {
  cli::TJson Out = Fields(R.Signal.Stats);
  Out["baselines"] = {{"lastMove", Fields(R.LastMove.Stats)}, {"alwaysBuy", Fields(R.AlwaysBuy.Stats)}};
  return Out;
}

cli::TJson Json(const TBacktestResult& R, const std::string& File) {
  const TBacktestSettings& S = R.Settings;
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
          {"levelsOn", R.HasRange ? "highLow" : "close"},
          {"short", Json(R.Short)},
          {"long", Json(R.Long)}};
}

// A progress line on standard error while the backtest teaches, for a person at a terminal.
class TProgressLine {
public:
  TProgressLine(const TBacktest& Backtest, int Bars) {
    if (isatty(STDERR_FILENO) == 0) return;
    FThread = std::jthread([&Backtest, Bars](std::stop_token Stop) {
      while (!Stop.stop_requested()) {
        std::fprintf(stderr, "\rBacktest of %d bars: %3d%%", Bars, static_cast<int>(100 * Backtest.Progress()));
        for (int i = 0; i < 10 && !Stop.stop_requested(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      std::fprintf(stderr, "\r%40s\r", "");
    });
  }

private:
  std::jthread FThread;
};

// The line telling that the levels lie within the typical move of one bar, on standard error.
void NoteLevelsWithinMove(const THistory& History, const TBacktestSettings& S) {
  std::vector<double> Closes;
  Closes.reserve(History.Bars.size());
  for (const TBar& Bar : History.Bars) Closes.push_back(Bar.Close);
  const std::optional<double> Move = TypicalBarMove(Closes);
  if (!Move) return;
  TSignalSettings Signal;
  Signal.StopLoss = S.StopLoss;
  Signal.TakeProfit = S.TakeProfit;
  Signal.Decimals = S.Decimals;
  if (const std::string Notice = LevelsWithinMoveNotice(Signal, *Move); !Notice.empty())
    std::fprintf(stderr, "%s\n", Notice.c_str());
}

}  // namespace

int RunBacktestCommand(const TBacktestOptions& O, TTerminalServices& Terminal) {
  // An output the rule refuses (a device, the input itself) is told before the walk.
  const bool CsvOnOutput = O.Csv == "-";
  if (O.Csv && !CsvOnOutput) CheckOutputFile(*O.Csv, std::vector<std::string>{O.File});
  Terminal.Subject = O.File;  // what goes wrong from here to the CSV is about the history
  const THistoryFile File = LoadHistory(O.File);
  // The stored settings of the file's instrument and time frame, as a window loading the file
  // would show them; what the command line gives wins.
  const int TimeFrame = O.TimeFrame.value_or(File.TimeFrame.value_or(NewWindowTimeFrame));
  const TInstrumentOptions Options = LoadInstrumentOptions(File.Instrument, TimeFrame, File.QuotedDecimals);

  TBacktestSettings S;
  S.StopLoss = O.StopLoss.value_or(Options.StopLoss);
  S.TakeProfit = O.TakeProfit.value_or(Options.TakeProfit);
  S.Decimals = O.Decimals.value_or(Options.Decimals);
  S.Runs = O.Runs.value_or(LoadTrainingsPerSignal());
  S.Spread = O.Spread;
  S.Horizon = O.Horizon;
  S.Seed = O.Seed;
  S.Threads = O.Jobs;
  S.From = O.From;
  S.To = O.To;
  const TBacktestSettings Range = ResolveRange(S, static_cast<int>(File.History.Bars.size()));

  TBacktest Backtest;
  std::optional<TBacktestResult> Result;
  {
    const TProgressLine Progress(Backtest, Range.To - Range.From + 1);
    Result = Backtest.Run(File.History, S);
  }
  NoteLevelsWithinMove(File.History, S);
  Terminal.Subject.clear();
  if (CsvOnOutput) {
    cli::PrintLines(BacktestCsv(*Result));
    return 0;
  }
  if (O.Csv) WriteBacktestCsv(*Result, *O.Csv);
  if (O.Json)
    cli::Print(cli::JsonText(Json(*Result, O.File)) + "\n");
  else
    cli::PrintLines("Backtest of " + cli::ShownOnOutput(O.File) + "\n" + SummaryText(*Result));
  return 0;
}

}  // namespace qv
