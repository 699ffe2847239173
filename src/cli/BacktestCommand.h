// quorvane-cli backtest: its options as a plain record (read by ParseCommandLine) and the run
// that prints the summary (text or JSON) and writes the per-bar CSV, of one file or several.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class TTerminalServices;

/// The options of `quorvane-cli backtest`. Unset ones take the stored options of the time
/// frame (for a signal data file, the time frame it holds).
struct TBacktestOptions {
  std::vector<std::string> Files;
  std::optional<int> TimeFrame;              // TimeFrameIndex
  std::optional<int> Decimals, StopLoss, TakeProfit, Runs;
  double Spread = 0;                         // pips
  int Horizon = 50;                          // bars
  std::optional<std::uint64_t> Seed;
  int Jobs = 0;                              // threads; 0 uses every core
  int From = 0, To = 0;                      // bars counted from 1; 0: the whole history
  bool Json = false;
  std::optional<std::string> Csv;            // where to write one row per bar (one file only); "-": standard output
};

/// Runs the backtest and prints its summary; returns the exit status (0, or 1 after an error
/// shown as the error box shows it). With several files, every bar of all of them is taught
/// together, each file's result is what its own run gives with the same seed, and a file's
/// error is printed in its row (then the status is 1).
int RunBacktestCommand(const TBacktestOptions& Options, TTerminalServices& Terminal);

}  // namespace qv
