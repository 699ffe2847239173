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
#include "cli/JsonNumber.h"
#include "cli/OutputText.h"
#include "cli/TerminalServices.h"
#include "files/Options.h"
#include "rtl/SysUtils.h"

namespace qv {

const char* const BacktestUsage =
    "  quorvane-cli backtest FILE [--timeframe NAME|INDEX] [--decimals 1-4] [--stop-loss PIPS]\n"
    "                       [--take-profit PIPS] [--spread PIPS] [--horizon BARS] [--runs K]\n"
    "                       [--seed N] [--jobs N] [--from BAR] [--to BAR] [--json] [--csv OUT]\n";

namespace {

constexpr int WindowTimeFrame = 1;  // "15 Min", the time frame a new calculator window shows

int Whole(const std::string& Option, const std::string& Text, int Low, int High, const char* Range) {
  int Value = 0;
  if (!TryStrToInt(Text, Value) || Value < Low || Value > High) throw TBacktestUsageError{Option + " takes " + Range};
  return Value;
}

int TimeFrameOf(const std::string& Text) {
  for (std::size_t i = 0; i < TimeFrameNames.size(); ++i)
    if (UpperCase(TimeFrameNames[i]) == UpperCase(Text) || Text == std::to_string(i)) return static_cast<int>(i);
  throw TBacktestUsageError{"unknown time frame " + Text + " (\"5 Min\" ... \"1 Week\" or 0 ... 6)"};
}

std::uint64_t SeedOf(const std::string& Text) {
  std::uint64_t Seed = 0;
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Seed);
  if (Error != std::errc() || End != Text.data() + Text.size()) throw TBacktestUsageError{"--seed takes a number"};
  return Seed;
}

double SpreadOf(const std::string& Text) {
  double Value = 0;
  if (!TryStrToFloat(Text, Value) || !std::isfinite(Value) || Value < 0)
    throw TBacktestUsageError{"--spread takes a number of pips, 0 or more"};
  return Value;
}

// The figures of one way of trading, as the fields of a JSON object.
std::string Fields(const TStrategyStats& S) {
  std::string Out = "\"buy\": " + std::to_string(S.Buy) + ", \"sell\": " + std::to_string(S.Sell) +
                    ", \"noTrade\": " + std::to_string(S.NoTrade) + ", \"trades\": " + std::to_string(S.Trades) +
                    ", \"won\": " + std::to_string(S.Won) + ", \"lost\": " + std::to_string(S.Lost) +
                    ", \"horizon\": " + std::to_string(S.Horizon) + ", \"open\": " + std::to_string(S.Open);
  const bool Scored = S.HitRate.has_value();
  Out += ", \"hitRate\": " + JsonNumber(S.HitRate);
  Out += ", \"hitRateLow\": " + (Scored ? JsonNumber(S.HitInterval.Low) : std::string("null"));
  Out += ", \"hitRateHigh\": " + (Scored ? JsonNumber(S.HitInterval.High) : std::string("null"));
  Out += ", \"pips\": " + JsonNumber(S.Pips) + ", \"meanPips\": " + JsonNumber(S.MeanPips);
  Out += ", \"profitFactor\": " + JsonNumber(S.ProfitFactorValue) + ", \"maxDrawdown\": " + JsonNumber(S.MaxDrawdown);
  return Out;
}

std::string Json(const TSeriesReport& R) {
  return "{" + Fields(R.Signal.Stats) + ", \"baselines\": {\"lastMove\": {" + Fields(R.LastMove.Stats) +
         "}, \"alwaysBuy\": {" + Fields(R.AlwaysBuy.Stats) + "}}}";
}

std::string Json(const TBacktestResult& R, const std::string& File) {
  const TBacktestSettings& S = R.Settings;
  return "{\"file\": " + JsonString(File) + ", \"bars\": " + std::to_string(R.Bars.size()) +
         ", \"from\": " + std::to_string(S.From) + ", \"to\": " + std::to_string(S.To) +
         ", \"historyBars\": " + std::to_string(R.HistoryBars) + ", \"runs\": " + std::to_string(S.Runs) +
         ", \"seed\": " + std::to_string(S.Seed.value_or(0)) + ", \"stopLoss\": " + std::to_string(S.StopLoss) +
         ", \"takeProfit\": " + std::to_string(S.TakeProfit) + ", \"decimals\": " + std::to_string(S.Decimals) +
         ", \"spread\": " + JsonNumber(S.Spread) + ", \"horizon\": " + std::to_string(S.Horizon) +
         ", \"levelsOn\": " + JsonString(R.HasRange ? "highLow" : "close") + ", \"short\": " + Json(R.Short) +
         ", \"long\": " + Json(R.Long) + "}";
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

// Writes lines to standard output; on a terminal without control characters.
void PrintLines(const std::string& Text) {
  const bool Terminal = isatty(STDOUT_FILENO) != 0;
  std::size_t Start = 0;
  for (std::size_t End = Text.find('\n'); End != std::string::npos; Start = End + 1, End = Text.find('\n', Start))
    std::printf("%s\n", ShownText(std::string_view(Text).substr(Start, End - Start), Terminal).c_str());
}

}  // namespace

TBacktestOptions ParseBacktestOptions(std::span<char* const> Arguments) {
  TBacktestOptions O;
  std::vector<std::string> Files;
  for (std::size_t i = 0; i < Arguments.size(); ++i) {
    const std::string Arg = Arguments[i];
    const auto Value = [&]() -> std::string {
      if (i + 1 >= Arguments.size()) throw TBacktestUsageError{Arg + " needs a value"};
      return Arguments[++i];
    };
    if (Arg == "--timeframe") O.TimeFrame = TimeFrameOf(Value());
    else if (Arg == "--decimals") O.Decimals = Whole(Arg, Value(), 1, 4, "1 to 4");
    else if (Arg == "--stop-loss") O.StopLoss = Whole(Arg, Value(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), "a whole number of pips");
    else if (Arg == "--take-profit") O.TakeProfit = Whole(Arg, Value(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), "a whole number of pips");
    else if (Arg == "--spread") O.Spread = SpreadOf(Value());
    else if (Arg == "--horizon") O.Horizon = Whole(Arg, Value(), 1, std::numeric_limits<int>::max(), "a whole number of bars, 1 or more");
    else if (Arg == "--runs") O.Runs = Whole(Arg, Value(), 1, MaxTrainings, "1 to 100 trainings");
    else if (Arg == "--seed") O.Seed = SeedOf(Value());
    else if (Arg == "--jobs") O.Jobs = Whole(Arg, Value(), 0, 1024, "a number of threads, 0 for every core");
    else if (Arg == "--from") O.From = Whole(Arg, Value(), 1, std::numeric_limits<int>::max(), "a bar number, 1 or more");
    else if (Arg == "--to") O.To = Whole(Arg, Value(), 1, std::numeric_limits<int>::max(), "a bar number, 1 or more");
    else if (Arg == "--json") O.Json = true;
    else if (Arg == "--csv") O.Csv = Value();
    else if (!Arg.empty() && Arg[0] == '-') throw TBacktestUsageError{"unknown option " + Arg};
    else Files.push_back(Arg);
  }
  if (Files.size() != 1) throw TBacktestUsageError{"backtest takes one file"};
  O.File = Files.front();
  return O;
}

int RunBacktestCommand(const TBacktestOptions& O, TTerminalServices&) {
  const THistoryFile File = LoadHistory(O.File);
  // The stored options of the time frame, as a window loading the file would show them;
  // what the command line gives wins.
  const int TimeFrame = O.TimeFrame.value_or(File.TimeFrame.value_or(WindowTimeFrame));
  int StopLoss = 0, TakeProfit = 0, Decimals = DefaultDecimals;
  LoadOptions(TimeFrame, StopLoss, TakeProfit, Decimals);
  if (Decimals < 1 || Decimals > 4) Decimals = DefaultDecimals;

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
    std::printf("%s\n", Json(*Result, O.File).c_str());
  else
    PrintLines("Backtest of " + O.File + "\n" + SummaryText(*Result));
  return 0;
}

}  // namespace qv
