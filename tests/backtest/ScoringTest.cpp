// Scoring on made-up histories whose outcomes are worked out by hand: signals are set, not
// taught, so every figure is exact.
#include "backtest/Scoring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "backtest/Backtest.h"
#include "backtest/History.h"
#include "backtest/Report.h"
#include "calculator/SignalSteps.h"
#include "rtl/Exceptions.h"

using namespace qv;

namespace {

constexpr int B = SignalKind::Buy, S = SignalKind::Sell, N = SignalKind::NoTrade;

// Bars from price texts as an export holds them, closes only.
std::vector<TBar> Closes(const std::vector<std::string>& Prices) { return HistoryOfPrices(Prices, {}, {}).Bars; }

// Closes from Start, moving Step (in prices of four decimals) per bar.
std::vector<std::string> Walk(int Count, int Start, int Step) {
  std::vector<std::string> Prices;
  for (int i = 0; i < Count; ++i) Prices.push_back(PriceText((Start + Step * i) / 10000.0, 4));
  return Prices;
}

TEST(ScoreTradeTest, EachWayATradeEndsUnderEachFillRule) {
  // Entry 1.1000; levels 30 pips away; a horizon of 3 bars. Bars are {close, high, low, open}.
  using F = TFillRule;
  struct Case {
    const char* Name;
    std::vector<TBar> Bars;  // the entry bar first
    int Kind;
    TTradeOutcome Outcome;
    int ExitBar;
    double Pips;
    TFillRule Fills = F::Level;
  };
  const double Up = 1.1030, Down = 1.0970;  // a Buy's take profit and stop loss
  const TBar Entry{1.1, 1.1, 1.1, 1.1};
  const TBar GapUp{1.1060, 1.1070, 1.1050, 1.1055}, GapDown{1.0920, 1.0950, 1.0900, 1.0940};
  const Case Cases[] = {
      {"buy reaches its take profit", {Entry, {1.1010, 1.1010, 1.1010}, {1.1035, 1.1035, 1.1035}}, B,
       TTradeOutcome::TakeProfit, 2, 30},
      {"buy reaches its stop loss", {Entry, {1.0965, 1.0965, 1.0965}}, B, TTradeOutcome::StopLoss, 1, -30},
      {"a close exactly on the level reaches it", {Entry, {Up, Up, Up}}, B, TTradeOutcome::TakeProfit, 1, 30},
      {"the high reaches it though the close does not", {Entry, {1.1005, 1.1031, 1.0990}}, B,
       TTradeOutcome::TakeProfit, 1, 30},
      {"a bar reaching both levels counts the stop loss", {Entry, {1.1000, 1.1040, 1.0960}}, B,
       TTradeOutcome::StopLoss, 1, -30},
      {"sell reaches its take profit on the low", {Entry, {1.0990, 1.0995, 1.0969}}, S, TTradeOutcome::TakeProfit, 1, 30},
      {"sell reaches its stop loss on the high", {Entry, {1.0990, 1.1030, 1.0980}}, S, TTradeOutcome::StopLoss, 1, -30},
      {"neither level within the horizon", {Entry, {1.1010, 1.1010, 1.1010}, {1.0990, 1.0990, 1.0990},
                                            {1.1012, 1.1012, 1.1012}, {Up, Up, Up}},
       B, TTradeOutcome::Horizon, 3, 12},
      {"the history ends first", {Entry, {1.1010, 1.1010, 1.1010}, {1.0992, 1.0992, 1.0992}}, S,
       TTradeOutcome::Open, 2, 8},
      {"no trade", {Entry, {Down, Down, Down}}, N, TTradeOutcome::None, -1, 0},
      {"no later bar", {Entry}, B, TTradeOutcome::None, -1, 0},
      // Closes only: a close past a level exits at that close, whatever lies between.
      {"closes: past the take profit exits at the close", {Entry, {1.1050, 1.1050, 1.1050}}, B,
       TTradeOutcome::TakeProfit, 1, 50, F::Close},
      {"closes: past the stop loss exits at the close", {Entry, {1.0900, 1.0900, 1.0900}}, B,
       TTradeOutcome::StopLoss, 1, -100, F::Close},
      {"closes: a sell's take profit at the close", {Entry, {1.0940, 1.0940, 1.0940}}, S, TTradeOutcome::TakeProfit,
       1, 60, F::Close},
      {"closes: a range reaching the level is not looked at", {Entry, {1.1005, 1.1031, 1.0990}}, B,
       TTradeOutcome::Open, 1, 5, F::Close},
      // A gap through a level: at the level without opens, at the open with them.
      {"gap up without opens fills at the level", {Entry, GapUp}, B, TTradeOutcome::TakeProfit, 1, 30},
      {"gap up with opens fills at the open", {Entry, GapUp}, B, TTradeOutcome::TakeProfit, 1, 55, F::Open},
      {"gap down without opens fills at the level", {Entry, GapDown}, B, TTradeOutcome::StopLoss, 1, -30},
      {"gap down with opens fills at the open", {Entry, GapDown}, B, TTradeOutcome::StopLoss, 1, -60, F::Open},
      {"a sell's gap down with opens fills at the open", {Entry, {1.0960, 1.0965, 1.0940, 1.0950}}, S,
       TTradeOutcome::TakeProfit, 1, 50, F::Open},
      {"an open past the take profit fills there though the low reaches the stop loss",
       {Entry, {1.0960, 1.1040, 1.0950, 1.1035}}, B, TTradeOutcome::TakeProfit, 1, 35, F::Open},
      {"with opens, a bar opening between the levels and reaching both counts the stop loss",
       {Entry, {1.1000, 1.1040, 1.0960, 1.1000}}, B, TTradeOutcome::StopLoss, 1, -30, F::Open},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const bool Long = C.Kind == B;
    const TTrade T = ScoreTrade(C.Bars, 0, C.Kind, Long ? Down : Up, Long ? Up : Down, {3, 0, 10000, C.Fills});
    EXPECT_EQ(T.Outcome, C.Outcome);
    EXPECT_EQ(T.ExitBar, C.ExitBar);
    EXPECT_EQ(T.Pips, C.Pips);
  }
  // The spread comes off every trade, won or lost.
  const std::vector<TBar> Won{Entry, {Up, Up, Up}};
  EXPECT_EQ(ScoreTrade(Won, 0, B, Down, Up, {3, 1.5, 10000}).Pips, 28.5);
}

TEST(HistoryTest, TheFillRuleFollowsWhatTheExportHolds) {
  const std::vector<std::string> Prices{"1.1", "1.2"};
  struct Case {
    const char* Name;
    std::vector<double> High, Low, Open;
    TFillRule Fills;
  };
  const Case Cases[] = {
      {"closes only", {}, {}, {}, TFillRule::Close},
      {"high and low equal to the closes", {1.1, 1.2}, {1.1, 1.2}, {1.05, 1.15}, TFillRule::Close},
      {"a real range without opens", {1.1, 1.25}, {1.1, 1.2}, {}, TFillRule::Level},
      {"a real range with opens", {1.1, 1.25}, {1.1, 1.2}, {1.05, 1.15}, TFillRule::Open},
      {"a range for some bars only", {1.25}, {1.0}, {}, TFillRule::Close},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const THistory H = HistoryOfPrices(Prices, C.High, C.Low, C.Open);
    EXPECT_EQ(H.Fills(), C.Fills);
    if (C.Fills == TFillRule::Open) {
      EXPECT_EQ(H.Bars[1].Open, 1.15);
    }
  }
  // The examples: the CSV and TXT exports hold opens, the XML export is read for its closes.
  for (const auto& [File, Fills] : {std::pair{"EURUSD-M15.csv", TFillRule::Open}, std::pair{"EURUSD-H1-export.csv", TFillRule::Open},
                                    std::pair{"EURUSD-D1.txt", TFillRule::Open}, std::pair{"EURUSD-H4.xml", TFillRule::Close}}) {
    SCOPED_TRACE(File);
    EXPECT_EQ(LoadHistory(std::string(QUORVANE_EXAMPLES_DIR "/") + File).History.Fills(), Fills);
  }
}

TEST(StatisticsTest, WilsonIntervalProfitFactorAndDrawdownOnKnownFigures) {
  struct Case {
    int Hits, Count;
    double Low, High;
  };
  for (const Case C : {Case{8, 10, 0.490162, 0.943318}, Case{0, 10, 0, 0.277533}, Case{10, 10, 0.722467, 1},
                       Case{50, 100, 0.403832, 0.596168}, Case{1, 2, 0.094531, 0.905469}, Case{0, 0, 0, 1}}) {
    SCOPED_TRACE(std::to_string(C.Hits) + " of " + std::to_string(C.Count));
    const TInterval I = WilsonInterval(C.Hits, C.Count);
    EXPECT_NEAR(I.Low, C.Low, 1e-6);
    EXPECT_NEAR(I.High, C.High, 1e-6);
  }
  EXPECT_EQ(ProfitFactor(300, 100), 3);
  EXPECT_EQ(ProfitFactor(0, 50), 0);
  EXPECT_FALSE(ProfitFactor(120, 0));
  EXPECT_EQ(MaxDrawdown(std::vector<double>{10, 5, 20, -10, 0}), 30);
  EXPECT_EQ(MaxDrawdown(std::vector<double>{-5, -2}), 5);  // from the start at 0
  EXPECT_EQ(MaxDrawdown(std::vector<double>{1, 2, 3}), 0);
}

// ---------------------------------------------------------------------------------------
// Whole backtests with hand-set signals

TBacktestSettings Settings(int From, int To) {
  TBacktestSettings S;
  S.StopLoss = 30;
  S.TakeProfit = 30;
  S.Decimals = 4;
  S.From = From;
  S.To = To;
  return S;
}

// The signal a Calculate would give for Kind at a newest price of Last (four decimals).
TBarSignal Signal(int Kind, double Last, const TSeriesRule& Rule) {
  TDecision D;
  D.Kind = Kind;
  TSignalSettings Levels;
  Levels.StopLoss = 30;
  Levels.TakeProfit = 30;
  SetLevels(D, Last, Levels, Rule);
  TBarSignal S;
  S.Kind = Kind;
  S.StopLoss = D.StopLossLevel;
  S.TakeProfit = D.TakeProfitLevel;
  return S;
}

// Kind at every bar of the range, both series.
TBacktestResult ScoreAll(const THistory& History, const TBacktestSettings& Settings, int Kind) {
  const TBacktestSettings Set = ResolveRange(Settings, static_cast<int>(History.Bars.size()));
  std::vector<TBarSignal> Short, Long;
  for (int Bar = Set.From; Bar <= Set.To; ++Bar) {
    const double Last = History.Bars[static_cast<std::size_t>(Bar) - 1].Close;
    Short.push_back(Signal(Kind, Last, ShortTermRule));
    Long.push_back(Signal(Kind, Last, LongTermRule));
  }
  return ScoreBacktest(History, Set, Short, Long);
}

TEST(ScoreBacktestTest, ATrendThatReachesEveryTakeProfit) {
  // 20 pips up every bar on closes only: a Buy passes its 30 pips two bars later and exits at
  // that close, 40 pips up; the long term passes 45 pips three bars later, at 60.
  const THistory History{Closes(Walk(25, 11000, 20)), false};
  const TBacktestResult R = ScoreAll(History, Settings(10, 22), B);
  ASSERT_EQ(R.Bars.size(), 13u);
  EXPECT_EQ(R.Bars.front().Bar, 10);
  EXPECT_EQ(R.Bars.front().ShortTrade.ExitBar, 11);  // bar 12, counted from 1
  const TStrategyStats& Short = R.Short.Signal.Stats;
  EXPECT_EQ(Short.Buy, 13);
  EXPECT_EQ(Short.Trades, 13);
  EXPECT_EQ(Short.Won, 13);
  EXPECT_EQ(Short.Lost + Short.Horizon + Short.Open, 0);
  EXPECT_EQ(Short.Pips, 520);
  EXPECT_EQ(Short.MeanPips, 40);
  EXPECT_FALSE(Short.ProfitFactorValue);  // no losing trade
  EXPECT_EQ(Short.HitRate, 1);
  EXPECT_NEAR(Short.HitInterval.Low, 0.771905, 1e-6);
  EXPECT_EQ(Short.MaxDrawdown, 0);
  const TStrategyStats& Long = R.Long.Signal.Stats;
  EXPECT_EQ(Long.Won, 13);
  EXPECT_EQ(Long.Pips, 13 * 60);
  // The equity curve counts each trade on the bar it closed: from bar 10 to the history's end.
  const std::vector<double>& Equity = R.Short.Signal.Equity;
  ASSERT_EQ(Equity.size(), 16u);
  EXPECT_EQ(Equity[0], 0);
  EXPECT_EQ(Equity[2], 40);
  EXPECT_EQ(Equity.back(), 520);
  // On a rising trend the last move says Buy too, as does always Buy.
  EXPECT_EQ(R.Short.LastMove.Stats.Pips, 520);
  EXPECT_EQ(R.Short.AlwaysBuy.Stats.Pips, 520);
}

TEST(ScoreBacktestTest, ASeriesThatReachesEveryStopLossAndTheBaselinesBesideIt) {
  // 20 pips down every bar: every Buy passes its stop loss two bars on and loses 40 pips there;
  // the last move said Sell and won 40.
  const THistory History{Closes(Walk(25, 11000, -20)), false};
  TBacktestSettings Set = Settings(10, 22);
  Set.Spread = 2;
  const TBacktestResult R = ScoreAll(History, Set, B);
  const TStrategyStats& Short = R.Short.Signal.Stats;
  EXPECT_EQ(Short.Lost, 13);
  EXPECT_EQ(Short.Won, 0);
  EXPECT_EQ(Short.Pips, 13 * -42);
  EXPECT_EQ(Short.MeanPips, -42);
  EXPECT_EQ(Short.ProfitFactorValue, 0);
  EXPECT_EQ(Short.HitRate, 0);
  EXPECT_EQ(Short.MaxDrawdown, 13 * 42);
  const TStrategyStats& LastMove = R.Short.LastMove.Stats;
  EXPECT_EQ(LastMove.Sell, 13);
  EXPECT_EQ(LastMove.Won, 13);
  EXPECT_EQ(LastMove.Pips, 13 * 38);
  EXPECT_EQ(LastMove.HitRate, 1);
  EXPECT_EQ(R.Short.AlwaysBuy.Stats.Pips, 13 * -42);
  EXPECT_EQ(R.Long.Signal.Stats.Pips, 13 * -62);  // 45 pips of stop loss on the long term: passed at 60
}

TEST(ScoreBacktestTest, ABarReachingBothLevelsCountsTheStopLoss) {
  std::vector<std::string> Prices = Walk(12, 11000, 0);
  THistory History = HistoryOfPrices(Prices, std::vector<double>(12, 1.1001), std::vector<double>(12, 1.0999));
  ASSERT_EQ(History.Fills(), TFillRule::Level);
  History.Bars[10] = {1.1005, 1.1050, 1.0950};  // the bar after bar 10 reaches 45 pips both ways
  const TBacktestResult R = ScoreAll(History, Settings(10, 10), S);
  EXPECT_EQ(R.Fills, TFillRule::Level);
  EXPECT_EQ(R.Bars[0].ShortTrade.Outcome, TTradeOutcome::StopLoss);
  EXPECT_EQ(R.Bars[0].LongTrade.Outcome, TTradeOutcome::StopLoss);
  EXPECT_EQ(R.Short.Signal.Stats.Pips, -30);
  EXPECT_EQ(R.Long.Signal.Stats.Pips, -45);
  EXPECT_EQ(R.Short.Signal.Stats.HitRate, 0);  // the close rose against the Sell
  // Closes only: the same bar reaches neither level, and the trade runs to the history's end.
  const THistory Flat{Closes(Prices), false};
  std::vector<TBar> Bars = Flat.Bars;
  Bars[10].Close = 1.1005;
  const TBacktestResult OnCloses = ScoreAll({Bars, false}, Settings(10, 10), S);
  EXPECT_EQ(OnCloses.Fills, TFillRule::Close);
  EXPECT_EQ(OnCloses.Bars[0].ShortTrade.Outcome, TTradeOutcome::Open);
  EXPECT_EQ(OnCloses.Bars[0].ShortTrade.Pips, 0);
}

TEST(ScoreBacktestTest, AnUnchangedNextCloseIsFlatAndLeftOutOfTheHitRate) {
  // Bars 1 to 10 rise a pip each to 1.1010; then up, unchanged, down, unchanged, up.
  std::vector<std::string> Prices = Walk(10, 11001, 1);
  for (const char* Price : {"1.1020", "1.1020", "1.1010", "1.1010", "1.1015"}) Prices.push_back(Price);
  const TBacktestResult R = ScoreAll({Closes(Prices), false}, Settings(10, 14), B);
  const TStrategyStats& Buy = R.Short.Signal.Stats;
  EXPECT_EQ(Buy.Hits, 2);
  EXPECT_EQ(Buy.Directions, 3);
  EXPECT_EQ(Buy.Flat, 2);
  EXPECT_DOUBLE_EQ(*Buy.HitRate, 2.0 / 3);
  const TDirection Expected[] = {TDirection::Hit, TDirection::Flat, TDirection::Miss, TDirection::Flat, TDirection::Hit};
  for (std::size_t i = 0; i < R.Bars.size(); ++i) EXPECT_EQ(R.Bars[i].ShortDirection, Expected[i]) << "bar " << R.Bars[i].Bar;
  // The last move: Buy, Buy, none after the unchanged close, Sell, none.
  const TStrategyStats& LastMove = R.Short.LastMove.Stats;
  EXPECT_EQ(LastMove.Buy, 2);
  EXPECT_EQ(LastMove.Sell, 1);
  EXPECT_EQ(LastMove.NoTrade, 2);
  EXPECT_EQ(LastMove.Hits, 1);
  EXPECT_EQ(LastMove.Flat, 2);
  EXPECT_EQ(LastMove.Directions, 1);
  const std::string Csv = BacktestCsv(R);
  EXPECT_NE(Csv.find("\r\n11,1.102,Buy,"), std::string::npos);
  EXPECT_NE(Csv.find(",flat,"), std::string::npos);
}

// 20 closes with a wiggle of 5 pips and a drift of a pip every four bars, from 1.1000.
THistory Wiggle() {
  std::vector<std::string> Prices;
  for (int i = 0; i < 20; ++i) Prices.push_back(PriceText((11000 + (i % 2 ? 5 : 0) + i / 4) / 10000.0, 4));
  return {Closes(Prices), false};
}

TEST(ScoreBacktestTest, TradesAtTheHorizonCloseAtItsCloseAndOpenOnesStandApart) {
  // A wiggle of 5 pips with a drift of a pip every four bars never reaches a level; with a
  // horizon of 4 bars a trade closes four bars on, one pip up, and the trades whose horizon
  // lies beyond the history stay open to its end: valued at its close, but no figure in pips
  // rests on them.
  const THistory History = Wiggle();
  TBacktestSettings Set = Settings(10, 19);
  Set.Horizon = 4;
  const TBacktestResult R = ScoreAll(History, Set, B);
  const TStrategyStats& Short = R.Short.Signal.Stats;
  EXPECT_EQ(Short.Trades, 10);
  EXPECT_EQ(Short.Horizon, 7);  // bars 10 to 16 reach bars 14 to 20 within the history
  EXPECT_EQ(Short.Open, 3);
  EXPECT_EQ(Short.Won + Short.Lost, 0);
  const TBacktestBar& Tenth = R.Bars[0];
  EXPECT_EQ(Tenth.ShortTrade.ExitBar, 13);  // bar 14, counted from 1
  EXPECT_EQ(Tenth.ShortTrade.Pips, 1);
  EXPECT_EQ(Short.Closed, 7);
  EXPECT_EQ(Short.Pips, 7 * 1);
  EXPECT_EQ(Short.MeanPips, 1);
  EXPECT_EQ(Short.OpenPips, 5 + 0 + 5);  // valued at bar 20's 1.1009
  EXPECT_EQ(Short.FirstOpenBar, 16);     // bar 17, counted from 1
  EXPECT_FALSE(FewClosed(Short));
  EXPECT_EQ(R.Short.Signal.Equity.back(), 7);
  EXPECT_EQ(R.Bars.back().ShortTrade.Outcome, TTradeOutcome::Open);
  EXPECT_EQ(R.Bars.back().ShortTrade.ExitBar, 19);
  // With the horizon of 50 bars nothing closes.
  const TStrategyStats& AllOpen = ScoreAll(History, Settings(10, 19), B).Short.Signal.Stats;
  EXPECT_EQ(AllOpen.Closed, 0);
  EXPECT_TRUE(FewClosed(AllOpen));
  EXPECT_FALSE(AllOpen.MeanPips);
  EXPECT_EQ(AllOpen.Pips, 0);
}

TEST(ScoreBacktestTest, ScoringAgainWithAnotherSpreadAndHorizonKeepsTheSignalsAndTheRun) {
  // The wiggle above: with a horizon of 50 every trade stays open to the history's end; scored
  // again with a horizon of 4 bars and 2 pips of spread, it is what scoring with those would give.
  const THistory History = Wiggle();
  TBacktestSettings Set = Settings(10, 19);
  Set.Seed = 77;
  const TBacktestResult First = ScoreAll(History, Set, B);
  EXPECT_EQ(First.Short.Signal.Stats.Open, 10);

  const TBacktestResult Again = RescoreBacktest(History, First, 2, 4);
  Set.Spread = 2;
  Set.Horizon = 4;
  const TBacktestResult Direct = ScoreAll(History, Set, B);
  EXPECT_EQ(Again.Settings.Spread, 2);
  EXPECT_EQ(Again.Settings.Horizon, 4);
  EXPECT_EQ(Again.Settings.Seed, 77u);
  EXPECT_EQ(Again.Settings.From, 10);
  EXPECT_EQ(Again.Short.Signal.Stats.Horizon, 7);
  for (const auto Series : {&TSeriesReport::Signal, &TSeriesReport::LastMove, &TSeriesReport::AlwaysBuy}) {
    EXPECT_EQ((Again.Short.*Series).Stats.Pips, (Direct.Short.*Series).Stats.Pips);
    EXPECT_EQ((Again.Long.*Series).Stats.Pips, (Direct.Long.*Series).Stats.Pips);
    EXPECT_EQ((Again.Short.*Series).Equity, (Direct.Short.*Series).Equity);
  }
  EXPECT_EQ(Again.Short.Signal.Stats.Pips, 7 * (1 - 2));  // 2 pips less a trade
  EXPECT_EQ(Again.Short.Signal.Stats.OpenPips, (5 - 2) + (0 - 2) + (5 - 2));
  ASSERT_EQ(Again.Bars.size(), First.Bars.size());
  EXPECT_EQ(Again.Bars[3].Short.StopLoss, First.Bars[3].Short.StopLoss);  // the signals as they were
}

TEST(ScoreBacktestTest, NoTradeAtAll) {
  const THistory History{Closes(Walk(15, 11000, 20)), false};
  const TBacktestResult R = ScoreAll(History, Settings(0, 0), N);
  EXPECT_EQ(R.Settings.From, 10);
  EXPECT_EQ(R.Settings.To, 14);
  for (const TSeriesReport* Series : {&R.Short, &R.Long}) {
    const TStrategyStats& Stats = Series->Signal.Stats;
    EXPECT_EQ(Stats.NoTrade, 5);
    EXPECT_EQ(Stats.Trades, 0);
    EXPECT_EQ(Stats.Directions, 0);
    EXPECT_FALSE(Stats.HitRate);
    EXPECT_FALSE(Stats.MeanPips);
    EXPECT_FALSE(Stats.ProfitFactorValue);
    EXPECT_EQ(Stats.Pips, 0);
    EXPECT_EQ(Series->Signal.Equity, std::vector<double>(6, 0.0));
  }
}

TEST(ScoreBacktestTest, RangesAndHistoriesTooShortToTest) {
  struct Case {
    int Prices, From, To;
    const char* Message;  // "" when the range is accepted
    int First, Last;
  };
  const Case Cases[] = {
      {11, 0, 0, "", 10, 10},
      {30, 3, 0, "", 10, 29},  // no bar before both series are complete
      {30, 12, 30, "", 12, 30},  // the last bar may be asked for; it is not scored
      {30, 12, 99, "", 12, 30},
      {10, 0, 0, "No bar to test: the history holds 10 prices, and a backtest needs at least 11.", 0, 0},
      {30, 25, 20, "No bar to test from bar 25 to bar 20.", 0, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Prices) + " prices from " + std::to_string(C.From) + " to " + std::to_string(C.To));
    std::string Message;
    TBacktestSettings Resolved;
    try {
      Resolved = ResolveRange(Settings(C.From, C.To), C.Prices);
    } catch (const Exception& E) {
      Message = E.Message();
    }
    EXPECT_EQ(Message, C.Message);
    if (Message.empty()) {
      EXPECT_EQ(Resolved.From, C.First);
      EXPECT_EQ(Resolved.To, C.Last);
    }
  }
  // Levels, spreads and horizons no backtest runs with.
  struct Bad {
    int StopLoss, TakeProfit;
    double Spread;
    int Horizon;
    const char* Message;
  };
  for (const Bad& C : {Bad{0, 30, 0, 50, "The stop loss of a backtest must be 1 pip or more, not 0."},
                       Bad{30, -5, 0, 50, "The take profit of a backtest must be 1 pip or more, not -5."},
                       Bad{30, 30, -0.5, 50, "The spread of a backtest must be a number of pips, 0 or more."},
                       Bad{30, 30, std::nan(""), 50, "The spread of a backtest must be a number of pips, 0 or more."},
                       Bad{30, 30, 0, 0, "The horizon of a backtest must be 1 bar or more, not 0."}}) {
    SCOPED_TRACE(C.Message);
    TBacktestSettings S = Settings(0, 0);
    S.StopLoss = C.StopLoss;
    S.TakeProfit = C.TakeProfit;
    S.Spread = C.Spread;
    S.Horizon = C.Horizon;
    try {
      ResolveRange(S, 30);
      ADD_FAILURE() << "no error";
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), C.Message);
    }
  }
}

}  // namespace
