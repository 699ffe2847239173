// The walk-forward backtest: one run of 1 000 bars (both series, one training per signal,
// every long-term series of 50 prices) on the batch teacher, beside what the same bars cost
// when `quorvane-cli signals` is run once per bar on the history up to that bar, in the same
// benchmark; and the peak memory of a 100 000-line export read whole, scored at every bar and
// written as CSV, with a taught stretch of it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "backtest/Backtest.h"
#include "backtest/History.h"
#include "backtest/Report.h"
#include "rtl/TextFiles.h"

using namespace qv;

namespace {

using TClock = std::chrono::steady_clock;
using bench::PeakMegabytes;
using bench::ProcessorSeconds;
using bench::RunProgram;

// A fifteen-minute walk with wide bars, so trades reach their levels.
std::vector<std::string> ExportLines(int Lines) { return bench::MetatraderLines(Lines, 0.0016, 0.000004); }

// The first Count lines as an export file.
std::string WriteExport(const std::vector<std::string>& Lines, std::size_t Count, const std::string& Path) {
  WriteTextFileWhole(Path, bench::ExportText(Lines, Count));
  return Path;
}

// Runs first, while the process is still small: its peak is the peak of this work.
void BM_BacktestMemory(benchmark::State& State) {
  const int Lines = static_cast<int>(State.range(0));
  const bench::TScratchFolder Folder("backtest");
  const std::string Export = (Folder.Path / "history.csv").string();
  WriteExport(ExportLines(Lines), static_cast<std::size_t>(Lines), Export);
  std::size_t Rows = 0;
  for (auto _ : State) {
    const THistory History = LoadHistory(Export).History;
    // Every bar scored, with signals set (teaching all 100 000 would take an hour)...
    TBacktestSettings Settings;
    Settings.Seed = 1;
    const TBacktestSettings Range = ResolveRange(Settings, Lines);
    std::vector<TBarSignal> Short, Long;
    Short.reserve(static_cast<std::size_t>(Range.To - Range.From + 1));
    Long.reserve(Short.capacity());
    for (int Bar = Range.From; Bar <= Range.To; ++Bar) {
      TBarSignal Signal;
      Signal.Kind = Bar % 3;
      const double Close = History.Bars[static_cast<std::size_t>(Bar) - 1].Close;
      Signal.StopLoss = Signal.Kind == SignalKind::Buy ? Close - 0.003 : Close + 0.003;
      Signal.TakeProfit = Signal.Kind == SignalKind::Buy ? Close + 0.003 : Close - 0.003;
      Short.push_back(Signal);
      Long.push_back(Signal);
    }
    const TBacktestResult Whole = ScoreBacktest(History, Range, Short, Long);
    Short = {};
    Long = {};
    WriteBacktestCsv(Whole, (Folder.Path / "bars.csv").string());
    Rows = Whole.Bars.size();
    // ...and the last 256 bars taught, as the command line runs them.
    Settings.From = Lines - 256;
    const std::optional<TBacktestResult> Taught = TBacktest().Run(History, Settings);
    benchmark::DoNotOptimize(Taught);
  }
  State.counters["bars_scored"] = static_cast<double>(Rows);
  State.counters["peak_rss_MB"] = PeakMegabytes();
}
BENCHMARK(BM_BacktestMemory)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

// A backtest of Bars bars and, on the same history, `quorvane-cli signals` once per bar for
// a sample of them: the time of each per bar, and how many times faster the backtest is; and
// the processor time of each, which does not depend on what else the machine runs (the wall
// times do: with two cores the backtest needs both).
void BM_BacktestAgainstSignals(benchmark::State& State) {
  const int Bars = static_cast<int>(State.range(0));
  constexpr int Sampled = 12;  // bars given to quorvane-cli signals, spread over the range
  constexpr int First = LongTermLimit;  // from here every long-term series has 50 prices
  const std::vector<std::string> Lines = ExportLines(First + Bars);
  const bench::TScratchFolder Folder("backtest");
  const std::string Export = WriteExport(Lines, Lines.size(), (Folder.Path / "history.csv").string());
  // quorvane-cli keeps its options in a file of the benchmark's own.
  setenv("QUORVANE_OPTIONS", (Folder.Path / "SYS").c_str(), 1);
  const THistory History = LoadHistory(Export).History;
  TBacktestSettings Settings;
  Settings.StopLoss = 30;
  Settings.TakeProfit = 30;
  Settings.Seed = 7;
  Settings.From = First;
  Settings.To = First + Bars - 1;

  double Backtest = 0, Signals = 0, BacktestWork = 0, SignalsWork = 0;
  for (auto _ : State) {
    const auto Start = TClock::now();
    const double WorkBefore = ProcessorSeconds(RUSAGE_SELF);
    const std::optional<TBacktestResult> Result = TBacktest().Run(History, Settings);
    Backtest = std::chrono::duration<double>(TClock::now() - Start).count();
    BacktestWork = ProcessorSeconds(RUSAGE_SELF) - WorkBefore;
    if (!Result || static_cast<int>(Result->Bars.size()) != Bars) State.SkipWithError("the backtest did not run");
    State.SetIterationTime(Backtest);

    Signals = 0;
    const double ChildrenBefore = ProcessorSeconds(RUSAGE_CHILDREN);
    for (int k = 0; k < Sampled; ++k) {
      const int Bar = First + k * (Bars - 1) / (Sampled - 1);
      const std::string Upto = WriteExport(Lines, static_cast<std::size_t>(Bar), (Folder.Path / "upto.csv").string());
      const auto From = TClock::now();
      if (!RunProgram({QUORVANE_CLI, "signals", "--file", Upto, "--stop-loss", "30", "--take-profit", "30", "--seed",
                       std::to_string(BarSeed(7, Bar, 0)), "--json"}))
        State.SkipWithError("quorvane-cli signals failed");
      Signals += std::chrono::duration<double>(TClock::now() - From).count();
    }
    SignalsWork = ProcessorSeconds(RUSAGE_CHILDREN) - ChildrenBefore;
  }
  const double BacktestPerBar = Backtest / Bars, SignalsPerBar = Signals / Sampled;
  State.counters["backtest_s"] = Backtest;
  State.counters["backtest_ms_per_bar"] = 1000 * BacktestPerBar;
  State.counters["signals_ms_per_bar"] = 1000 * SignalsPerBar;
  State.counters["speedup"] = SignalsPerBar / BacktestPerBar;
  // The same in processor time: what each costs in work, however busy the machine is.
  State.counters["backtest_cpu_s"] = BacktestWork;
  State.counters["signals_cpu_ms_per_bar"] = 1000 * SignalsWork / Sampled;
  State.counters["cpu_ratio"] = (SignalsWork / Sampled) / (BacktestWork / Bars);
}
BENCHMARK(BM_BacktestAgainstSignals)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
