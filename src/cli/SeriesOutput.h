// One series' result as quorvane-cli prints it (text, JSON, a CSV row), shared by the
// commands that give signals, so that they print a series alike.
#pragma once

#include <string>
#include <vector>

#include "calculator/SignalBatch.h"
#include "cli/Output.h"

namespace qv::cli {

/// What the window shows for one series.
struct TSeriesShown {
  const char* Title;  // "Short term"
  const char* Key;    // "short"
  bool NoData;
  int Kind;
  float Buy, Sell;
  std::string Probability, Predicted, StopLoss, TakeProfit;  // the window's texts
  TConsensus Consensus;  // Runs 0 for a signal of one training
};

/// "Buy", "Sell", "No trade".
const char* KindName(int Kind);
/// "Buy", "Sell", "NoTrade", as JSON and CSV name a kind.
const char* KindKey(int Kind);

/// The series in lines: its title and signal, then its texts indented.
std::string SeriesText(const TSeriesShown& Series);
/// The series as a JSON object ("signal", "buy", "sell", ..., "consensus" for several trainings).
TJson SeriesJson(const TSeriesShown& Series);
/// The series as a row of the signals CSV table.
std::vector<std::string> SeriesCsvRow(const TSeriesShown& Series);

}  // namespace qv::cli
