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
#include "files/Options.h"
#include "rtl/SysUtils.h"

namespace qv {

namespace {

constexpr int WindowTimeFrame = 1;  // "15 Min", the time frame a new calculator window shows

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

}  // namespace

int RunBacktestCommand(const TBacktestOptions& O, TTerminalServices&) {
  const THistoryFile File = LoadHistory(O.File);
  // The stored options of the time frame, as a window loading the file would show them;
  // what the command line gives wins.
  const int TimeFrame = O.TimeFrame.value_or(File.TimeFrame.value_or(WindowTimeFrame));
  int StopLoss = 0, TakeProfit = 0, Decimals = DefaultDecimals;
  LoadOptions(TimeFrame, StopLoss, TakeProfit, Decimals);
  Decimals = UsableDecimals(Decimals);

  TBacktestSettings S;
  S.StopLoss = O.StopLoss.value_or(StopLoss);
  S.TakeProfit = O.TakeProfit.value_or(TakeProfit);
  S.Decimals = O.Decimals.value_or(Decimals);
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
  if (O.Csv) WriteBacktestCsv(*Result, *O.Csv);
  if (O.Json)
    cli::Print(cli::JsonText(Json(*Result, O.File)) + "\n");
  else
    cli::PrintLines("Backtest of " + O.File + "\n" + SummaryText(*Result));
  return 0;
}

}  // namespace qv
