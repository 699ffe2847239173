// Scoring of signals on the prices that followed them: the direction of the next close, the
// trade a Buy or Sell opens and how it ended, and the figures of a series of such signals.
// Pure functions of the signals and the bars: no teaching, no files.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qv {

/// One bar of a price history. Without high and low in the export, both are the close; without
/// an open, the open is the close.
struct TBar {
  double Close = 0;
  double High = 0;
  double Low = 0;
  double Open = 0;
};

/// Where a trade's level is looked for and at which price it fills.
enum class TFillRule : std::uint8_t {
  Close,  // the closes alone: a close past a level exits there, at that close
  Level,  // each bar's high and low: a level reached fills at the level
  Open,   // each bar's high and low, and a bar opening past a level fills at its open
};

/// How a trade ended.
enum class TTradeOutcome : std::uint8_t {
  None,        // no trade: a No trade signal, or no later bar to trade on
  TakeProfit,  // a later bar reached the take profit first
  StopLoss,    // a later bar reached the stop loss first (or both levels at once)
  Horizon,     // neither level within the horizon: closed at the close of its last bar
  Open,        // the history ended first: valued at its last close, not closed
};

/// What a trade did.
struct TTrade {
  TTradeOutcome Outcome = TTradeOutcome::None;
  int ExitBar = -1;   // the bar it was closed on (an open trade: the last bar, where it is valued)
  double Exit = 0;    // the price it was closed at
  double Pips = 0;    // its result in pips, less the spread
  int EntryBar = -1;  // the bar it was opened on
};

/// How trades are run.
struct TTradeRules {
  int Horizon = 50;       // bars a trade may stay open
  double Spread = 0;      // pips taken from every trade
  int PipFactor = 10000;  // a distance in price units times this is a distance in pips
  TFillRule Fills = TFillRule::Level;
};

/// The trade a signal of Kind at bar T opens at the close of T: closed at the first later bar
/// that reaches its take profit or its stop loss (the stop loss when one bar's range reaches
/// both), or at the close of bar T + Horizon. Where a level is reached, and at what price, is
/// Rules.Fills: on the closes at the close that passed it; on the range at the level, or at the
/// bar's open when it opened past the level. A No trade signal, or a bar with no later bar,
/// opens nothing.
TTrade ScoreTrade(std::span<const TBar> Bars, int T, int Kind, double StopLoss, double TakeProfit,
                  const TTradeRules& Rules);

/// How the next close went for a signal.
enum class TDirection : std::uint8_t {
  None,  // a No trade signal, or no next close
  Hit,   // it moved the signal's way
  Miss,  // it moved against it
  Flat,  // it did not move: neither right nor wrong
};

/// How the next close went for a signal of Kind at bar T.
TDirection DirectionOf(std::span<const TBar> Bars, int T, int Kind);

/// A 95 % Wilson score interval of a rate of Hits in Count.
struct TInterval {
  double Low = 0;
  double High = 1;
};
TInterval WilsonInterval(int Hits, int Count);

/// Gross profit over gross loss; std::nullopt without a losing trade.
std::optional<double> ProfitFactor(double GrossProfit, double GrossLoss);

/// The largest fall of an equity curve from its highest point so far (starting at 0).
double MaxDrawdown(std::span<const double> Equity);

/// The figures of one way of trading a series over the bars of a backtest.
struct TStrategyStats {
  int Buy = 0, Sell = 0, NoTrade = 0;        // signals of each kind
  int Trades = 0;                            // Buy and Sell signals with a later bar
  int Won = 0, Lost = 0, Horizon = 0, Open = 0;  // how the trades ended
  int Closed = 0;                            // Won + Lost + Horizon: the trades the figures in pips rest on
  int Directions = 0, Hits = 0;              // signals whose next close moved, and those it moved their way
  int Flat = 0;                              // signals whose next close did not move
  std::optional<double> HitRate;             // Hits / Directions; none without a scored signal
  TInterval HitInterval;                     // its 95 % Wilson interval
  double Pips = 0;                           // all closed trades together
  std::optional<double> MeanPips;            // per closed trade; none without one
  double GrossProfit = 0, GrossLoss = 0;     // pips of the winning and (as a positive number) losing closed trades
  std::optional<double> ProfitFactorValue;   // none without a losing trade
  double MaxDrawdown = 0;                    // in pips, on the equity curve
  double OpenPips = 0;                       // the open trades valued at the last close
  int FirstOpenBar = -1;                     // the bar the first still open trade was opened on; -1 for none
};

/// Whether fewer than half of the trades closed, so that the figures in pips say little.
bool FewClosed(const TStrategyStats& Stats);

/// One way of trading a series over a backtest: its figures and its equity curve.
struct TStrategyReport {
  TStrategyStats Stats;
  int FirstBar = 0;            // the bar of Equity's first entry
  std::vector<double> Equity;  // per bar: the pips of all trades closed up to it (open trades never are)
};

/// The signals of one way of trading and their outcomes, gathered bar by bar.
class TStrategyScore {
public:
  /// The equity curve runs from FirstBar to LastBar of the history (trades close up to its end).
  TStrategyScore(int FirstBar, int LastBar);
  /// A signal of Kind, how the next close went for it, and its trade.
  void Add(int Kind, TDirection Direction, const TTrade& Trade);
  TStrategyReport Report() const;

private:
  TStrategyStats FStats;
  int FFirstBar;
  std::vector<double> FClosed;  // pips of the trades closed on each bar
};

}  // namespace qv
