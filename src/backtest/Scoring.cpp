/*
 * Scores signals against the bars that followed them and gathers the scores of one strategy.
 * ScoreTrade walks forward from a Buy or Sell to the bar its trade ended on, and DirectionOf
 * compares the next close with the signal's close. TStrategyScore::Add takes each signal with both
 * results, counting closed trades into totals and into a pips bucket per exit bar, while open
 * trades are kept apart. Report leaves the score unchanged: it rounds the totals, derives the
 * rates and profit factor, and turns the buckets into an equity curve by a running sum.
 */
#include "backtest/Scoring.h"

#include <algorithm>
#include <cmath>

#include "calculator/SignalSteps.h"

namespace qv {

namespace {

constexpr double Z95 = 1.959963984540054;  // the standard normal quantile of 97.5 %

// Pips to a thousandth: a pipette is the finest step an export shows, and the rounding keeps
// a take profit of 30 pips from showing as 29.999999999.
double RoundPips(double Pips) { return std::round(Pips * 1000) / 1000; }

}  // namespace

TTrade ScoreTrade(std::span<const TBar> Bars, int T, int Kind, double StopLoss, double TakeProfit,
                  const TTradeRules& Rules) {
  TTrade Trade;
  const int LastBar = static_cast<int>(Bars.size()) - 1;
  if ((Kind != SignalKind::Buy && Kind != SignalKind::Sell) || T < 0 || T >= LastBar) return Trade;
  const bool Long = Kind == SignalKind::Buy;
  // Computed in long long so that a large horizon cannot overflow int, and a horizon below 1 still
  // looks at one bar. With T = 10 and Horizon 50 on 40 bars, Planned is 60 and End is the last
  // bar, 39.
  const long long Planned = static_cast<long long>(T) + std::max(1, Rules.Horizon);
  const int End = static_cast<int>(std::min<long long>(LastBar, Planned));
  // The loop stops at the first bar that sets an outcome, so later bars never overwrite it.
  for (int j = T + 1; j <= End && Trade.Outcome == TTradeOutcome::None; ++j) {
    const TBar& B = Bars[static_cast<std::size_t>(j)];
    if (Rules.Fills == TFillRule::Close) {
      // Without a range a level is known to be passed only at a close, and only that close
      // could have been traded.
      if (Long ? B.Close <= StopLoss : B.Close >= StopLoss) Trade = {TTradeOutcome::StopLoss, j, B.Close, 0};
      else if (Long ? B.Close >= TakeProfit : B.Close <= TakeProfit) Trade = {TTradeOutcome::TakeProfit, j, B.Close, 0};
      continue;
    }
    if (Rules.Fills == TFillRule::Open) {
      // A bar that opens past a level: the order fills at the first price there is.
      if (Long ? B.Open <= StopLoss : B.Open >= StopLoss) {
        Trade = {TTradeOutcome::StopLoss, j, B.Open, 0};
        continue;
      }
      if (Long ? B.Open >= TakeProfit : B.Open <= TakeProfit) {
        Trade = {TTradeOutcome::TakeProfit, j, B.Open, 0};
        continue;
      }
    }
    // A bar's range always holds its close, whatever a hand-made export says.
    const double High = std::max(B.High, B.Close);
    const double Low = std::min(B.Low, B.Close);
    const bool LossReached = Long ? Low <= StopLoss : High >= StopLoss;
    const bool ProfitReached = Long ? High >= TakeProfit : Low <= TakeProfit;
    if (LossReached) {  // first, so that a bar reaching both levels counts the loss
      Trade = {TTradeOutcome::StopLoss, j, StopLoss, 0};
    } else if (ProfitReached) {
      Trade = {TTradeOutcome::TakeProfit, j, TakeProfit, 0};
    }
  }
  // When neither level was reached, the outcome is Horizon only if the whole horizon fitted in the
  // history; otherwise it is Open, valued at End's close. In the example above, End 39 differs
  // from Planned 60, so the trade is Open.
  if (Trade.Outcome == TTradeOutcome::None)
    Trade = {End == Planned ? TTradeOutcome::Horizon : TTradeOutcome::Open, End, Bars[static_cast<std::size_t>(End)].Close,
             0};
  const double Entry = Bars[static_cast<std::size_t>(T)].Close;
  // Pips are measured from the entry close, with the sign turned for a sell: a buy from 1.1000
  // exiting at 1.1030, with PipFactor 10000 and Spread 1.5, gives 30 - 1.5 = 28.5.
  Trade.Pips = RoundPips((Long ? Trade.Exit - Entry : Entry - Trade.Exit) * Rules.PipFactor - Rules.Spread);
  Trade.EntryBar = T;
  return Trade;
}

TDirection DirectionOf(std::span<const TBar> Bars, int T, int Kind) {
  if ((Kind != SignalKind::Buy && Kind != SignalKind::Sell) || T < 0 || T + 1 >= static_cast<int>(Bars.size()))
    return TDirection::None;
  const double Now = Bars[static_cast<std::size_t>(T)].Close;
  const double Next = Bars[static_cast<std::size_t>(T) + 1].Close;
  // Equal closes are Flat for either kind, so they count neither as a hit nor as a miss.
  if (Next == Now) return TDirection::Flat;
  return (Kind == SignalKind::Buy ? Next > Now : Next < Now) ? TDirection::Hit : TDirection::Miss;
}

TInterval WilsonInterval(int Hits, int Count) {
  // With no count, the default interval of 0 to 1 is returned.
  if (Count <= 0) return {};
  const double N = Count;
  const double P = Hits / N;
  const double Z2 = Z95 * Z95;
  const double Denominator = 1 + Z2 / N;
  const double Centre = (P + Z2 / (2 * N)) / Denominator;
  const double Half = Z95 * std::sqrt(P * (1 - P) / N + Z2 / (4 * N * N)) / Denominator;
  // Clamped to 0..1. With 0 hits of 10, the centre and the half width are both about 0.139, giving
  // roughly 0 to 0.278.
  return {std::max(0.0, Centre - Half), std::min(1.0, Centre + Half)};
}

std::optional<double> ProfitFactor(double GrossProfit, double GrossLoss) {
  if (GrossLoss <= 0) return std::nullopt;
  return GrossProfit / GrossLoss;
}

// With 10 trades, 4 closed gives 8 < 10, which is few; 5 closed gives 10, which is not few.
bool FewClosed(const TStrategyStats& Stats) { return Stats.Trades > 0 && 2 * Stats.Closed < Stats.Trades; }

double MaxDrawdown(std::span<const double> Equity) {
  // The peak starts at 0, so a curve that only falls, such as -5 then -3, has a drawdown of 5.
  double Peak = 0, Largest = 0;
  for (double E : Equity) {
    Peak = std::max(Peak, E);
    Largest = std::max(Largest, Peak - E);
  }
  return Largest;
}

TStrategyScore::TStrategyScore(int FirstBar, int LastBar)
    : FFirstBar(FirstBar), FClosed(static_cast<std::size_t>(std::max(0, LastBar - FirstBar + 1)), 0.0) {}

void TStrategyScore::Add(int Kind, TDirection Direction, const TTrade& Trade) {
  TStrategyStats& S = FStats;
  if (Kind == SignalKind::Buy) ++S.Buy;
  else if (Kind == SignalKind::Sell) ++S.Sell;
  else ++S.NoTrade;
  if (Direction == TDirection::Hit || Direction == TDirection::Miss) ++S.Directions;
  if (Direction == TDirection::Hit) ++S.Hits;
  if (Direction == TDirection::Flat) ++S.Flat;
  if (Trade.Outcome == TTradeOutcome::None) return;
  ++S.Trades;
  switch (Trade.Outcome) {
    case TTradeOutcome::TakeProfit: ++S.Won; break;
    case TTradeOutcome::StopLoss: ++S.Lost; break;
    case TTradeOutcome::Horizon: ++S.Horizon; break;
    default: ++S.Open; break;
  }
  if (Trade.Outcome == TTradeOutcome::Open) {
    // Not closed: its value at the last close is told apart, and no figure in pips rests on it.
    S.OpenPips += Trade.Pips;
    if (S.FirstOpenBar < 0 || Trade.EntryBar < S.FirstOpenBar) S.FirstOpenBar = Trade.EntryBar;
    return;
  }
  ++S.Closed;
  S.Pips += Trade.Pips;
  if (Trade.Pips > 0) S.GrossProfit += Trade.Pips;
  if (Trade.Pips < 0) S.GrossLoss -= Trade.Pips;
  // A trade exiting outside the curve's bars still counts in Pips but in no bucket, so the curve's
  // last value can differ from Pips.
  const int At = Trade.ExitBar - FFirstBar;
  if (At >= 0 && At < static_cast<int>(FClosed.size())) FClosed[static_cast<std::size_t>(At)] += Trade.Pips;
}

TStrategyReport TStrategyScore::Report() const {
  TStrategyReport R;
  R.Stats = FStats;
  R.FirstBar = FFirstBar;
  TStrategyStats& S = R.Stats;
  S.Pips = RoundPips(S.Pips);
  S.GrossProfit = RoundPips(S.GrossProfit);
  S.GrossLoss = RoundPips(S.GrossLoss);
  S.OpenPips = RoundPips(S.OpenPips);
  if (S.Directions > 0) S.HitRate = static_cast<double>(S.Hits) / S.Directions;
  S.HitInterval = WilsonInterval(S.Hits, S.Directions);
  if (S.Closed > 0) S.MeanPips = S.Pips / S.Closed;
  S.ProfitFactorValue = ProfitFactor(S.GrossProfit, S.GrossLoss);
  R.Equity.reserve(FClosed.size());
  double Sum = 0;
  // Sum is kept unrounded, so the rounding of each entry does not carry into the next.
  for (double Pips : FClosed) R.Equity.push_back(RoundPips(Sum += Pips));
  S.MaxDrawdown = RoundPips(MaxDrawdown(R.Equity));
  return R;
}

}  // namespace qv
