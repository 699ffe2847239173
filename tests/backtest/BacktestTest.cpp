// The teaching part of the backtest: every bar agrees with a Calculate on the history up to
// it, seeded runs repeat, several trainings make a consensus, and a stop leaves nothing.
#include "backtest/Backtest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../calculator/WindowFixture.h"
#include "backtest/BarTeaching.h"
#include "backtest/History.h"
#include "calculator/SignalInputs.h"
#include "rtl/Exceptions.h"
#include "rtl/Random.h"
#include "rtl/TextFiles.h"

using namespace qv;

namespace {

const std::string Example = QUORVANE_EXAMPLES_DIR "/EURUSD-M15.csv";

TBacktestSettings SettingsOf(int From, int To, std::uint64_t Seed) {
  TBacktestSettings S;
  S.StopLoss = 30;  // the options of "15 Min" when none are stored
  S.TakeProfit = 30;
  S.Decimals = 4;
  S.From = From;
  S.To = To;
  S.Seed = Seed;
  return S;
}

struct BacktestRun : test::WindowTest {};

// One signal, three callers: the backtest's bar and a Calculate after loading the export up
// to that bar show the same signals, given the bar's seed.
TEST_F(BacktestRun, EveryBarAgreesWithCalculateOnTheHistoryUpToIt) {
  const std::vector<std::string> Lines = ReadTextLines(Example);
  const THistory History = LoadHistory(Example).History;
  ASSERT_TRUE(History.HasRange);
  constexpr std::uint64_t Seed = 77;
  for (const int Bar : {10, 23, 60}) {
    SCOPED_TRACE("bar " + std::to_string(Bar));
    const std::optional<TBacktestResult> Result = TBacktest().Run(History, SettingsOf(Bar, Bar, Seed));
    ASSERT_TRUE(Result);
    ASSERT_EQ(Result->Bars.size(), 1u);
    const TBacktestBar& Row = Result->Bars[0];
    EXPECT_EQ(Row.Bar, Bar);

    std::string Text;
    for (int i = 0; i < Bar; ++i) Text += Lines[static_cast<std::size_t>(i)] + "\r\n";
    Script.Files.push_back(Write("up-to-bar.csv", Text));
    const auto Window = NewWindow();
    Window->LoadButtonClick();
    SetRepeatableSeed(BarSeed(Seed, Bar, 0));
    Window->CalculateButtonClick();
    ASSERT_TRUE(Script.Errors.empty()) << Script.Errors.front();

    struct Series {
      const TBarSignal& Signal;
      int Kind;
      float Buy, Sell;
      double Predicted;
      const TLabelState &StopLoss, &TakeProfit;
    };
    const Series Both[] = {
        {Row.Short, Window->BuySell, Window->ShortTermBuy, Window->ShortTermSell, Window->SumSignal.back(),
         Window->StopLossShortStaticText, Window->TakeProfitShortStaticText},
        {Row.Long, Window->BuySell_2, Window->LongTermBuy, Window->LongTermSell, Window->SumSignal_2.back(),
         Window->StopLossLongStaticText, Window->TakeProfitLongStaticText},
    };
    for (const Series& S : Both) {
      EXPECT_EQ(S.Signal.Kind, S.Kind);
      EXPECT_EQ(S.Signal.Buy, S.Buy);
      EXPECT_EQ(S.Signal.Sell, S.Sell);
      EXPECT_NEAR(S.Signal.Predicted, S.Predicted, 1e-9);
      if (S.Kind != SignalKind::NoTrade) {
        EXPECT_EQ(PriceText(S.Signal.StopLoss, 4), S.StopLoss.Caption());
        EXPECT_EQ(PriceText(S.Signal.TakeProfit, 4), S.TakeProfit.Caption());
      }
      EXPECT_EQ(S.Signal.Count[static_cast<std::size_t>(S.Kind)], 1);
    }
    EXPECT_EQ(Window->SumSignal_2.size(), static_cast<std::size_t>(std::min(Bar, 50) + 1));
  }
}

TEST_F(BacktestRun, SeededRunsRepeatExactlyOnAnyNumberOfThreads) {
  const THistory History = LoadHistory(Example).History;
  TBacktestSettings Settings = SettingsOf(40, 45, 5);
  const std::optional<TBacktestResult> First = TBacktest().Run(History, Settings);
  Settings.Threads = 1;
  const std::optional<TBacktestResult> Again = TBacktest().Run(History, Settings);
  Settings.Seed = 6;
  const std::optional<TBacktestResult> Other = TBacktest().Run(History, Settings);
  ASSERT_TRUE(First && Again && Other);
  ASSERT_EQ(First->Bars.size(), 6u);
  bool Differs = false;
  for (std::size_t i = 0; i < First->Bars.size(); ++i) {
    SCOPED_TRACE("bar " + std::to_string(First->Bars[i].Bar));
    for (const auto Side : {&TBacktestBar::Short, &TBacktestBar::Long}) {
      const TBarSignal &A = First->Bars[i].*Side, &B = Again->Bars[i].*Side;
      EXPECT_EQ(A.Predicted, B.Predicted);
      EXPECT_EQ(A.Buy, B.Buy);
      EXPECT_EQ(A.Sell, B.Sell);
      EXPECT_EQ(A.Kind, B.Kind);
      Differs = Differs || A.Predicted != (Other->Bars[i].*Side).Predicted;
    }
    EXPECT_EQ(First->Bars[i].ShortTrade.Pips, Again->Bars[i].ShortTrade.Pips);
  }
  EXPECT_EQ(First->Short.Signal.Stats.Pips, Again->Short.Signal.Stats.Pips);
  EXPECT_EQ(First->Long.Signal.Equity, Again->Long.Signal.Equity);
  EXPECT_TRUE(Differs) << "another seed gives other trainings";
  EXPECT_EQ(First->Fills, TFillRule::Open);
  EXPECT_EQ(First->HistoryBars, 60);
}

TEST_F(BacktestRun, SeveralTrainingsPerSignalGiveTheirConsensus) {
  const THistory History = LoadHistory(Example).History;
  TBacktestSettings Settings = SettingsOf(50, 51, 8);
  Settings.Runs = 3;
  const std::optional<TBacktestResult> Result = TBacktest().Run(History, Settings);
  ASSERT_TRUE(Result);
  for (const TBacktestBar& Row : Result->Bars)
    for (const TBarSignal* Signal : {&Row.Short, &Row.Long}) {
      const auto& C = Signal->Count;
      EXPECT_EQ(C[0] + C[1] + C[2], 3);
      const int Most = std::max({C[0], C[1], C[2]});
      if (std::count(C.begin(), C.end(), Most) == 1)
        EXPECT_EQ(C[static_cast<std::size_t>(Signal->Kind)], Most);
      else
        EXPECT_EQ(Signal->Kind, SignalKind::NoTrade);
      EXPECT_FLOAT_EQ(Signal->Buy + Signal->Sell, 100);
    }
  // The first training of each bar is the one a single training draws.
  Settings.Runs = 1;
  const std::optional<TBacktestResult> Single = TBacktest().Run(History, Settings);
  ASSERT_TRUE(Single);
  EXPECT_EQ(Single->Bars[0].Short.Count[static_cast<std::size_t>(Single->Bars[0].Short.Kind)], 1);
}

TEST_F(BacktestRun, SeveralHistoriesAtOnceGiveWhatEachGivesAlone) {
  const THistory M15 = LoadHistory(Example).History;
  const THistory D1 = LoadHistory(QUORVANE_EXAMPLES_DIR "/EURUSD-D1.txt").History;
  const THistory Short = HistoryOfPrices({"1.1", "1.2", "1.3"}, {}, {});
  TBacktestSettings Daily = SettingsOf(20, 24, 5);
  Daily.Runs = 2;  // another run count: taught in a slice of its own
  TBacktestSettings NoLoss = SettingsOf(0, 0, 5);
  NoLoss.StopLoss = 0;
  const TBacktestJob Jobs[] = {{&M15, SettingsOf(40, 44, 5)}, {&Short, SettingsOf(0, 0, 5)}, {&D1, Daily},
                               {&M15, NoLoss}, {&M15, SettingsOf(50, 52, 6)}};
  const std::optional<std::vector<TBacktestOutcome>> Many = TBacktest().RunMany(Jobs);
  ASSERT_TRUE(Many);
  ASSERT_EQ(Many->size(), 5u);
  for (const std::size_t j : {std::size_t{0}, std::size_t{2}, std::size_t{4}}) {
    SCOPED_TRACE("history " + std::to_string(j));
    const TBacktestOutcome& Outcome = (*Many)[j];
    ASSERT_FALSE(Outcome.Error);
    const std::optional<TBacktestResult> Alone = TBacktest().Run(*Jobs[j].History, Jobs[j].Settings);
    ASSERT_TRUE(Outcome.Result && Alone);
    ASSERT_EQ(Outcome.Result->Bars.size(), Alone->Bars.size());
    for (std::size_t i = 0; i < Alone->Bars.size(); ++i)
      for (const auto Side : {&TBacktestBar::Short, &TBacktestBar::Long}) {
        EXPECT_EQ((Outcome.Result->Bars[i].*Side).Predicted, (Alone->Bars[i].*Side).Predicted);
        EXPECT_EQ((Outcome.Result->Bars[i].*Side).Kind, (Alone->Bars[i].*Side).Kind);
        EXPECT_EQ((Outcome.Result->Bars[i].*Side).Count, (Alone->Bars[i].*Side).Count);
      }
    EXPECT_EQ(Outcome.Result->Short.Signal.Stats.Pips, Alone->Short.Signal.Stats.Pips);
    EXPECT_EQ(Outcome.Result->Long.Verdict.Sentence, Alone->Long.Verdict.Sentence);
    EXPECT_EQ(Outcome.Result->Settings.Seed, Jobs[j].Settings.Seed);
  }
  // A history too short and a stop loss of 0 pips: their errors, the others go on.
  const auto MessageOf = [](const std::exception_ptr& Error) {
    try {
      std::rethrow_exception(Error);
    } catch (const Exception& E) {
      return E.Message();
    }
  };
  ASSERT_TRUE((*Many)[1].Error);
  EXPECT_EQ(MessageOf((*Many)[1].Error), "No bar to test: the history holds 3 prices, and a backtest needs at least 11.");
  ASSERT_TRUE((*Many)[3].Error);
  EXPECT_EQ(MessageOf((*Many)[3].Error), "The stop loss of a backtest must be 1 pip or more, not 0.");
}

TEST_F(BacktestRun, AStopEndsTheRunWithNothing) {
  const THistory History = LoadHistory(Example).History;
  TBacktest Backtest;
  std::stop_source Stop;
  std::jthread Watcher([&] {
    while (Backtest.Progress() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Stop.request_stop();
  });
  const std::optional<TBacktestResult> Result = Backtest.Run(History, SettingsOf(10, 59, 3), Stop.get_token());
  EXPECT_FALSE(Result);
  EXPECT_LT(Backtest.Progress(), 1.0);
}

// Closes only: Count bars from 1.1000, each moving by Step(i) pips.
template <typename TStep>
THistory ClosesMoving(int Count, TStep Step) {
  std::vector<std::string> Prices;
  double Pips = 11000;
  for (int i = 0; i < Count; ++i) {
    Prices.push_back(PriceText(Pips / 10000, 4));
    Pips += Step(i);
  }
  return HistoryOfPrices(Prices, {}, {});
}

// The verdict on taught signals: a random walk shows no edge and its trades no profit, a
// steady rise beats chance and is no different from always Buy.
TEST_F(BacktestRun, ARandomWalkShowsNoEdgeAndASteadyRiseBeatsChanceLikeAlwaysBuy) {
  // A seeded walk of 400 bars moving 25 to 75 pips a bar, each move as often up as down (no
  // drift for always Buy to ride), with levels 10 and 20 pips away: every level is passed at
  // the next close, so each trade wins or loses about a bar's move.
  TRandomStream Draws;
  Draws.RandSeed(20);
  std::vector<int> Moves;
  for (int k = 0; k < 200; ++k) {
    const int Size = 25 + Draws.RandomInt(51);
    Moves.insert(Moves.end(), {Size, -Size});
  }
  for (std::size_t k = Moves.size() - 1; k > 0; --k)
    std::swap(Moves[k], Moves[static_cast<std::size_t>(Draws.RandomInt(static_cast<int>(k) + 1))]);
  const THistory Walk = ClosesMoving(400, [&](int i) { return Moves[static_cast<std::size_t>(i)]; });
  TBacktestSettings Settings = SettingsOf(0, 0, 11);
  Settings.StopLoss = 10;
  Settings.TakeProfit = 20;
  const std::optional<TBacktestResult> R = TBacktest().Run(Walk, Settings);
  ASSERT_TRUE(R);
  EXPECT_EQ(R->Fills, TFillRule::Close);
  for (const TSeriesReport* Series : {&R->Short, &R->Long}) {
    SCOPED_TRACE(Series == &R->Short ? "short term" : "long term");
    for (const TStrategyReport* Way : {&Series->Signal, &Series->LastMove, &Series->AlwaysBuy}) {
      ASSERT_TRUE(Way->Stats.ProfitFactorValue);
      EXPECT_GT(*Way->Stats.ProfitFactorValue, 0.75);
      EXPECT_LT(*Way->Stats.ProfitFactorValue, 1.3);  // not the 2 of a take profit twice the stop loss
    }
    EXPECT_NE(Series->Verdict.Kind, TVerdictKind::Edge) << Series->Verdict.Sentence;
    EXPECT_NE(Series->Verdict.Kind, TVerdictKind::BeatsChance) << Series->Verdict.Sentence;
  }

  const THistory Rise = ClosesMoving(80, [](int) { return 20; });
  const std::optional<TBacktestResult> Up = TBacktest().Run(Rise, SettingsOf(0, 0, 11));
  ASSERT_TRUE(Up);
  for (const TSeriesReport* Series : {&Up->Short, &Up->Long}) {
    SCOPED_TRACE(Series == &Up->Short ? "short term" : "long term");
    const TVerdict& V = Series->Verdict;
    ASSERT_TRUE(V.PValueVsChance);
    EXPECT_LT(*V.PValueVsChance, SignificanceLevel);
    EXPECT_GT(*Series->Signal.Stats.HitRate, 0.5);
    ASSERT_TRUE(V.VsAlwaysBuy.PValue());
    EXPECT_GE(*V.VsAlwaysBuy.PValue(), SignificanceLevel);
    EXPECT_EQ(V.Kind, TVerdictKind::BeatsChance) << V.Sentence;
  }
}

TEST_F(BacktestRun, ASignalDataFileGivesItsLoadedPriceListAndTimeFrame) {
  for (int i = 1; i <= 10; ++i) {
    Form->Edit(i).SetText(PriceText(1.1 + 0.001 * i, 4));
    Form->Edit(10 + i).SetText(PriceText(1.2 + 0.001 * i, 4));
  }
  Form->TimeFrameComboBox.SetItemIndex(4);
  Form->CalculateButtonClick();
  Script.Files.push_back(PathOf("saved.SAV"));
  Form->SaveButtonClick();
  const THistoryFile File = LoadHistory(PathOf("saved.SAV"));
  EXPECT_EQ(File.TimeFrame, 4);
  EXPECT_FALSE(File.History.HasRange);
  ASSERT_EQ(File.History.Bars.size(), 10u);  // the long-term chart's prices, not its prediction
  EXPECT_EQ(File.History.Bars.back().Close, 1.21);
}

}  // namespace

namespace {

// Bar i's task: ten prices rising by a step that depends on i in both series (the long term
// kept to ten prices, so that hundreds of bars teach quickly).
void FillSmallBar(std::size_t i, TBarTask& Task) {
  TSignalSettings Signal;
  Signal.StopLoss = 30;
  Signal.TakeProfit = 30;
  TVector Prices;
  for (int k = 0; k < 10; ++k) Prices.push_back(1.08 + 0.0001 * static_cast<double>((i % 37) + 1) * k);
  Task.Short = SeriesInputOf(Prices, Prices, Signal, ShortTermRule);
  Task.Long = SeriesInputOf(Prices, Prices, Signal, LongTermRule);
  Task.Seed = 11;
  Task.Key = i;
  Task.Bar = static_cast<int>(i) + 1;
}

}  // namespace

// The bars are taught a block at a time: bars on both sides of a block's end (512 bars) get
// what each gets taught alone.
TEST(TeachBarsTest, BarsAcrossABlocksEndGiveWhatEachGivesAlone) {
  TTrainingBatch Batch;
  constexpr std::size_t Count = 530;
  const std::optional<std::vector<TBarSignals>> All = TeachBars(Batch, Count, 1, FillSmallBar, {});
  ASSERT_TRUE(All.has_value());
  ASSERT_EQ(All->size(), Count);
  for (const std::size_t i : {std::size_t{0}, std::size_t{510}, std::size_t{511}, std::size_t{512}, std::size_t{529}}) {
    SCOPED_TRACE(i);
    const auto Alone = TeachBars(Batch, 1, 1, [i](std::size_t, TBarTask& Task) { FillSmallBar(i, Task); }, {});
    ASSERT_TRUE(Alone.has_value());
    const TBarSignals& A = (*All)[i];
    const TBarSignals& B = Alone->front();
    EXPECT_FALSE(A.Error || B.Error);
    EXPECT_EQ(A.Short.Predicted, B.Short.Predicted);
    EXPECT_EQ(A.Long.Predicted, B.Long.Predicted);
    EXPECT_EQ(A.Short.Kind, B.Short.Kind);
    EXPECT_EQ(A.Long.Buy, B.Long.Buy);
  }
  // Neighbours across the block's end were taught as different bars.
  EXPECT_NE((*All)[511].Short.Predicted, (*All)[512].Short.Predicted);
}
