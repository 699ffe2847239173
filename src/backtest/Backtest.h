// The walk-forward backtest: at every bar of a price history, the short-term and the long-term
// signal computed from the prices up to that bar alone, exactly as Calculate computes them
// after the Load command has read the history up to that bar; then each signal scored on the
// prices that followed, beside two baselines on the same bars.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "backtest/Scoring.h"
#include "backtest/Verdict.h"
#include "calculator/SignalBatch.h"
#include "calculator/SignalInputs.h"

namespace qv {

/// Bars before the first one at which both series are complete (ten prices).
inline constexpr int SeriesLength = SeriesFields;

/// A price history to backtest.
struct THistory {
  std::vector<TBar> Bars;  // oldest first; without high and low both are the close
  bool HasRange = false;   // real highs and lows: some bar's high or low differs from its close
  bool HasOpen = false;    // with the range, the export's opens
  int Before = 0;          // bars of the file before the first one held (a record's history holds its last bars only)
  /// How its trades fill: on the closes without a range, at the open with opens, else at the level.
  TFillRule Fills() const { return !HasRange ? TFillRule::Close : HasOpen ? TFillRule::Open : TFillRule::Level; }
};

/// What a backtest is run with. Bars are counted from 1 (the oldest price).
struct TBacktestSettings {
  int StopLoss = 30;        // pips, as Calculate takes them for the time frame
  int TakeProfit = 30;
  int Decimals = 4;         // decimals of the price fields; PipFactor is 10 to this power
  double Spread = 0;        // pips taken from every trade
  int Horizon = 50;         // bars a trade may stay open
  int Runs = 1;             // trainings per signal
  std::optional<std::uint64_t> Seed;  // none: a fresh seed, reported with the result
  int Threads = 0;          // 0: every core
  int From = 0;             // first bar; 0: the first at which both series are complete
  int To = 0;               // last bar; 0: the last that has a later bar
};

/// The signal of one series at one bar.
struct TBarSignal {
  int Kind = SignalKind::NoTrade;
  float Buy = 0, Sell = 0;     // percentages (the mean over the trainings)
  double Predicted = 0;        // the predicted price (the median over the trainings)
  double StopLoss = 0, TakeProfit = 0;  // levels of a Buy or Sell
  std::array<int, 3> Count{};  // trainings that gave Buy, Sell and NoTrade
};

/// One bar of a backtest: both signals and what they did.
struct TBacktestBar {
  int Bar = 0;                 // counted from 1
  double Close = 0;
  TBarSignal Short, Long;
  TDirection ShortDirection = TDirection::None, LongDirection = TDirection::None;  // how the next close went
  TTrade ShortTrade, LongTrade;
};

/// One series over a backtest: its signal and the two baselines on the same bars, the verdict,
/// and how far the predicted price was from the next close.
struct TSeriesReport {
  TStrategyReport Signal;
  TStrategyReport LastMove;   // the direction of the last move
  TStrategyReport AlwaysBuy;  // always Buy
  TVerdict Verdict;
  std::optional<double> PredictionError;  // mean pips between the predicted price and the next close
  std::optional<double> NoChangeError;    // the same for predicting the last close
};

/// Everything a backtest found.
struct TBacktestResult {
  TBacktestSettings Settings;  // as run: the bar range resolved and the seed used
  int HistoryBars = 0;
  TFillRule Fills = TFillRule::Close;  // how the trades filled (the history's rule)
  std::vector<TBacktestBar> Bars;
  TSeriesReport Short, Long;
};

/// The seed of training Run at Bar (counted from 1) of a backtest run with Seed. A Calculate
/// with this seed on the history up to that bar draws what that training drew.
std::uint64_t BarSeed(std::uint64_t Seed, int Bar, int Run);

/// Resolves the bar range of Settings against a history of Bars bars (From and To filled in).
/// Raises an error in the system's words when no bar can be tested, or when the stop loss or
/// take profit is below 1 pip, the spread is not a number of pips of 0 or more, or the horizon
/// is below 1 bar.
TBacktestSettings ResolveRange(const TBacktestSettings& Settings, int Bars);

/// Scores signals set by hand or by teaching, one pair per bar from Settings.From (resolved)
/// on, against the history; no teaching. The baselines take the levels of each series.
TBacktestResult ScoreBacktest(const THistory& History, const TBacktestSettings& Settings,
                              const std::vector<TBarSignal>& Short, const std::vector<TBarSignal>& Long);

/// Scores the signals of Result again on the same history with another spread (pips, 0 or
/// more) and horizon (bars, 1 or more); no teaching. The bars, seed and everything else of the
/// run stay as they were.
TBacktestResult RescoreBacktest(const THistory& History, const TBacktestResult& Result, double Spread, int Horizon);

/// One history of a run of several, and its settings.
struct TBacktestJob {
  const THistory* History = nullptr;
  TBacktestSettings Settings;
};

/// What a backtest of one history of several gave: its result, or the error that stopped it.
struct TBacktestOutcome {
  std::optional<TBacktestResult> Result;
  std::exception_ptr Error;
};

/// Runs backtests. Progress may be read from any thread while Run runs.
class TBacktest {
public:
  /// Computes the signals of every bar of the range (Settings.Runs trainings each, on the
  /// batch teacher) and scores them. Std::nullopt when Stop was requested: it stops within
  /// an epoch and nothing half-done is returned. An error of a training stops the backtest
  /// with that error, naming the bar.
  std::optional<TBacktestResult> Run(const THistory& History, const TBacktestSettings& Settings,
                                     std::stop_token Stop = {});
  /// Backtests of several histories at once: every bar of all of them on the batch teacher
  /// (the threads of the first job's settings), each history's result what Run gives for it
  /// alone with the same seed. A history that cannot be tested, or whose training fails, has
  /// its error and leaves the others alone. Std::nullopt when Stop was requested.
  std::optional<std::vector<TBacktestOutcome>> RunMany(std::span<const TBacktestJob> Jobs, std::stop_token Stop = {});
  /// The part of the teaching done, 0 to 1.
  double Progress() const;

private:
  TTrainingBatch FBatch;
};

}  // namespace qv
