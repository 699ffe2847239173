// quorvane-cli backtest: its options as a plain record (read by ParseCommandLine) and the run
// that prints the summary (text or JSON) and writes the per-bar CSV.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qv {

class TTerminalServices;

/// The options of `quorvane-cli backtest`. Unset ones take the stored options of the time
/// frame (for a signal data file, the time frame it holds).
struct TBacktestOptions {
  std::string File;
  std::optional<int> TimeFrame;              // TimeFrameIndex
  std::optional<int> Decimals, StopLoss, TakeProfit, Runs;
  double Spread = 0;                         // pips
  int Horizon = 50;                          // bars
  std::optional<std::uint64_t> Seed;
  int Jobs = 0;                              // threads; 0 uses every core
  int From = 0, To = 0;                      // bars counted from 1; 0: the whole history
  bool Json = false;
  std::optional<std::string> Csv;            // where to write one row per bar; "-": standard output
};

/// Runs the backtest and prints its summary; returns the exit status (0, or 1 after an error
/// shown as the error box shows it).
int RunBacktestCommand(const TBacktestOptions& Options, TTerminalServices& Terminal);

}  // namespace qv
