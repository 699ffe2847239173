// What a backtest found, as people and spreadsheets read it: the summary table of a series
// beside its baselines, the lines that say how the backtest was run, and one CSV row per bar.
// The command line prints these and the window shows them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "backtest/Backtest.h"

namespace qv {

/// One figure of the summary: its name and its value for the signal, the last move and
/// always Buy.
struct TSummaryRow {
  std::string Label;
  std::array<std::string, 3> Values;
  bool ClosedOnly = false;  // a figure of the closed trades alone (pips, profit factor, drawdown)
};

/// The heads of the summary's three columns.
inline constexpr std::array<const char*, 3> SummaryColumns = {"Signal", "Last move", "Always Buy"};

/// The summary table of one series.
std::vector<TSummaryRow> SummaryRows(const TSeriesReport& Series);

/// What a reader must know before the figures in pips of a series: which ways of trading
/// closed fewer than half their trades; none when all closed at least half.
std::optional<std::string> ClosedCaveat(const TSeriesReport& Series);

/// A series' record in one short line: "Right 48% of 164 - last move 49% - no edge shown"
/// (the last move on the bars both traded), or "No Buy or Sell to score - nothing to judge".
std::string RecordText(const TSeriesReport& Series);

/// How often a series' signal was right, for a table cell: "48% of 164", or "none scored".
std::string RecordRate(const TSeriesReport& Series);

/// The lines under a series' table: the verdict in plain words, and how far the predicted
/// price was from the next close beside predicting no change.
std::vector<std::string> SeriesNotes(const TSeriesReport& Series);

/// The lines that say what was tested and how: bars, trainings and seed, levels, spread,
/// horizon and how the trades filled (FillRuleText).
std::vector<std::string> BacktestDescription(const TBacktestResult& Result);

/// How trades fill, in words: where the levels were checked and at which price a gap fills.
std::string FillRuleText(TFillRule Fills);
/// The same as a JSON value: "close", "highLow" (gaps fill at the level) or "highLowOpen".
const char* FillRuleKey(TFillRule Fills);

/// How a trade ended, in words ("take profit", "stop loss", "horizon", "open"; "" for none).
const char* TradeOutcomeName(TTradeOutcome Outcome);

/// The whole summary as text: the description, then for each series its caveat, its table
/// and its notes.
std::string SummaryText(const TBacktestResult& Result);

/// One row per bar: the bar (counted from 1), its close, and for each series its signal,
/// percentages, predicted price, levels, the trainings per kind, how the next close went for
/// it ("hit", "miss" or "flat"), and its trade's outcome, exit bar and pips.
std::string BacktestCsv(const TBacktestResult& Result);
/// Writes BacktestCsv to a file: all of it, or, when the write fails, nothing changes.
void WriteBacktestCsv(const TBacktestResult& Result, const std::string& FileName);

}  // namespace qv
