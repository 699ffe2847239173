/*
 * Tests the single-signal steps one at a time: the decimal shift and learning-file lines built
 * from prices, Decide and ResultTexts on given percentages, JudgeSeries under a fixed seed, and
 * SignalOfSeries. SignalOfSeries is compared with the window computing the same typed series under
 * the same seed. The window tests use the WindowTest fixture, which seeds the generator and gives
 * the window its own folder.
 */
#include "calculator/SignalSteps.h"

#include <gtest/gtest.h>

#include "calculator/NeuralNetExtend.h"
#include "data/NeuralNetExtended.h"
#include "rtl/Random.h"
#include "WindowFixture.h"

using namespace qv;

namespace {

// The shift is the number of places the largest magnitude must move to fall below 10. For example,
// 151.2 needs 2 (1.512), exactly 10 needs 1, and a list of zeros needs none.
TEST(DecimalShift, BringsEveryPriceBelowTenAndNoFurther) {
  struct Row {
    const char* Name;
    TVector Prices;
    int Shift;
  };
  const Row Rows[] = {
      {"EUR/USD", {1.0842, 1.0874}, 0},
      {"just below 10", {9.99999, 1}, 0},
      {"stock", {0.0123, 0.0126}, 0},
      {"all zero", {0, 0}, 0},
      {"exactly 10", {10}, 1},
      {"USD/JPY", {151.2, 149.8}, 2},
      {"GOLD", {2030.5, 2044.6}, 3},
      {"index", {17905, 17950.5}, 4},
      {"negative", {-2044.6, -3}, 3},
      {"largest magnitude counts", {-0.5, 12}, 1},
      {"largest double", {1.7976931348623157e308}, 308},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    EXPECT_EQ(DecimalShift(R.Prices), R.Shift);
  }
}

TEST(LearningFile, HoldsTheShiftedWindowsWithoutLosingATypedDigit) {
  const TVector Index = {17905, 17912.5, 17898, 17920, 17931, 17950.5};
  // Six prices give two windows of five, so three lines with the header. The shift of 4 divides by
  // 10^4, so 17950.5 is written as 1.79505 with five decimals.
  const auto Lines = LearningFileLines(Index, DecimalShift(Index));
  ASSERT_EQ(Lines.size(), 3u);
  EXPECT_EQ(Lines[0], "s1\ts2\ts3\ts4\tres");
  EXPECT_EQ(Lines[1], "1.79050\t1.79125\t1.78980\t1.79200\t1.79310");
  EXPECT_EQ(Lines[2], "1.79125\t1.78980\t1.79200\t1.79310\t1.79505");
  // Unshifted prices are written as they stand.
  EXPECT_EQ(LearningFileLines({1.3358, 1.3359, 1.336, 1.3361, 1.3362}, 0)[1], "1.33580\t1.33590\t1.33600\t1.33610\t1.33620");
}

// The decision shared by both pipelines, on percentages already weighed.
TEST(Decide, BuySellNoTradeAndTheBoundaryOfTen) {
  struct Row {
    const char* Name;
    float Buy, Sell;
    double E;
    const TSeriesRule& Rule;
    int Kind;
    float AdjustedBuy, AdjustedSell;
    const char* StopLoss;    // texts with four decimals, "" for NoTrade
    const char* TakeProfit;
  };
  // Decide takes E from the larger percentage and gives it to the smaller: 75.25 / 24.75 with E
  // 0.05 becomes 75.2 / 24.8. A side is chosen only if the adjusted difference is at least 10: 55
  // - 45 keeps Buy, while 54.99 - 45.01 gives NoTrade.
  const Row Rows[] = {
      {"buy", 75.25f, 24.75f, 0.05, ShortTermRule, SignalKind::Buy, 75.2f, 24.8f, "1.3327", "1.3387"},
      {"sell, long term", 30, 70, 0.05, LongTermRule, SignalKind::Sell, 30.05f, 69.95f, "1.3402", "1.3312"},
      {"buy, long term", 70, 30, 0.05, LongTermRule, SignalKind::Buy, 69.95f, 30.05f, "1.3312", "1.3402"},
      {"tie", 50, 50, 0.05, ShortTermRule, SignalKind::NoTrade, 50, 50, "", ""},
      {"difference below 10", 54.75f, 45.25f, 0.25, ShortTermRule, SignalKind::NoTrade, 54.5f, 45.5f, "", ""},
      {"exactly 10 keeps buy", 55.5f, 44.5f, 0.5, ShortTermRule, SignalKind::Buy, 55, 45, "1.3327", "1.3387"},
      {"exactly 10 keeps sell", 44.5f, 55.5f, 0.5, ShortTermRule, SignalKind::Sell, 45, 55, "1.3387", "1.3327"},
      {"just below 10", 55.49f, 44.51f, 0.5, ShortTermRule, SignalKind::NoTrade, 54.99f, 45.01f, "", ""},
  };
  TSignalSettings Settings;
  Settings.StopLoss = 30;
  // Stop-loss and take-profit are both 30 pips, so a Buy's two levels lie the same distance below
  // and above the price.
  Settings.TakeProfit = 30;
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    // 1.33568 is the price the levels are counted from. ResultTexts then rounds them to four
    // decimals, for example 1.33268 to "1.3327".
    const TDecision D = Decide(R.Buy, R.Sell, R.E, 1.33568, Settings, R.Rule);
    EXPECT_EQ(D.Kind, R.Kind);
    EXPECT_EQ(D.Buy, R.AdjustedBuy);
    EXPECT_EQ(D.Sell, R.AdjustedSell);
    // ResultTexts shows the predicted price 1.3355 with the four decimals asked for; a NoTrade
    // decision gives empty level texts.
    const TResultTexts Texts = ResultTexts(D, 1.3355, 4);
    EXPECT_EQ(Texts.StopLoss, R.StopLoss);
    EXPECT_EQ(Texts.TakeProfit, R.TakeProfit);
    EXPECT_EQ(Texts.Predicted, "1.3355");
  }
  // The levels themselves, unrounded: 30 pips at 10000 per unit, half as far again long term.
  const TDecision Short = Decide(75.25f, 24.75f, 0.05, 1.33568, Settings, ShortTermRule);
  EXPECT_DOUBLE_EQ(Short.StopLossLevel, 1.33268);
  EXPECT_DOUBLE_EQ(Short.TakeProfitLevel, 1.33868);
  // Long term, 30 pips become 45, which puts the levels at 1.33568 minus and plus 0.0045.
  const TDecision Long = Decide(75.25f, 24.75f, 0.05, 1.33568, Settings, LongTermRule);
  EXPECT_DOUBLE_EQ(Long.StopLossLevel, 1.33118);
  EXPECT_DOUBLE_EQ(Long.TakeProfitLevel, 1.34018);
  // The probability text shows the adjusted percentages with two decimals, not the ones passed in.
  EXPECT_EQ(ResultTexts(Long, 1.3355, 4).Probability, "Buy 75.20% Sell 24.80%");
}

// Weighing and deciding on seeded draws: every row repeats to the bit, and lands where the
// weights put it whatever the draw.
TEST(JudgeSeries, SeededJudgementsOfTypicalSeries) {
  struct Row {
    const char* Name;
    TVector Chart;
    const TSeriesRule& Rule;
    int Kind;
    float BuyLow, BuyHigh;  // the bounds the weights and one draw in [0, 1) allow
  };
  // Ten equal prices and then a higher eleventh value, which serves as the prediction.
  TVector FlatUp(10, 1.3);
  FlatUp.push_back(1.4);
  const TVector Rising = {1.330, 1.331, 1.332, 1.333, 1.334, 1.335, 1.336, 1.337, 1.338, 1.339, 1.3385};
  const Row Rows[] = {
      {"equal prices, higher prediction", FlatUp, ShortTermRule, SignalKind::Buy, 61.45f, 62.45f},
      {"equal prices, higher prediction, long term", FlatUp, LongTermRule, SignalKind::Buy, 56.45f, 57.45f},
      {"equal prices and prediction", TVector(11, 1.3), ShortTermRule, SignalKind::NoTrade, 49.95f, 50.95f},
      {"nine rises, then a lower prediction", Rising, ShortTermRule, SignalKind::Buy, 73.95f, 74.95f},
  };
  TSignalSettings Settings;
  Settings.StopLoss = 30;
  Settings.TakeProfit = 30;
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    // Reseeding with the same seed before each call makes the one random draw equal, so the two
    // judgements must match to the bit.
    SetRepeatableSeed(41);
    // R.Chart[9] is the last price before the prediction, and the levels are counted from it.
    const TSeriesJudgement First = JudgeSeries(R.Chart, 0.05, R.Chart[9], Settings, R.Rule);
    SetRepeatableSeed(41);
    const TSeriesJudgement Again = JudgeSeries(R.Chart, 0.05, R.Chart[9], Settings, R.Rule);
    EXPECT_EQ(First.Decision.Kind, R.Kind);
    EXPECT_GE(First.Decision.Buy, R.BuyLow);
    EXPECT_LE(First.Decision.Buy, R.BuyHigh);
    // Buy and Sell always add up to 100, whatever the draw.
    EXPECT_FLOAT_EQ(First.Decision.Buy + First.Decision.Sell, 100);
    EXPECT_EQ(First.Decision.Buy, Again.Decision.Buy);
    EXPECT_EQ(First.Decision.Sell, Again.Decision.Sell);
    EXPECT_EQ(First.Texts.Probability, Again.Texts.Probability);
  }
  SetRepeatableSeed(std::nullopt);
}

// One signal, three callers: the plain functions give the window's result to the bit.
struct SignalOfSeriesTest : test::WindowTest {};

TEST_F(SignalOfSeriesTest, GivesTheWindowsResultToTheBit) {
  const std::vector<std::string> Texts = {"2030.5", "2032.1", "2031.4", "2035.0", "2038.2",
                                          "2036.9", "2040.3", "2042.8", "2041.7", "2044.6"};
  for (int i = 0; i < 10; ++i) Form->Edit(1 + i).SetText(Texts[static_cast<std::size_t>(i)]);
  // The test pairs item index 1 with Decimals = 2 in the settings below, so both paths round the
  // same way.
  Form->DecimalComboBox.SetItemIndex(1);
  // The same seed, 77, is set before the window's calculation and again before SignalOfSeries, so
  // both draw the same weights.
  SetRepeatableSeed(77);
  Form->CalculateButtonClick();
  ASSERT_FALSE(Form->ShortTermNoData);

  TVector Prices;
  // The prices are parsed from the same texts the window was given.
  for (const std::string& Text : Texts) Prices.push_back(StrToFloat(Text));
  TSignalSettings Settings;
  Settings.StopLoss = 30;
  Settings.TakeProfit = 30;
  Settings.Decimals = 2;
  TNeuralNetExtended Net(nullptr);
  ConfigureNetwork(Net);
  SetRepeatableSeed(77);
  const TSeriesSignal Signal = SignalOfSeries(Net, Prices, Settings, ShortTermRule);

  // The chart, the decision and all four texts must be identical to what the window shows.
  EXPECT_EQ(Signal.Chart, Form->SumSignal);
  EXPECT_EQ(Signal.Judgement.Decision.Kind, Form->BuySell);
  EXPECT_EQ(Signal.Judgement.Decision.Buy, Form->ShortTermBuy);
  EXPECT_EQ(Signal.Judgement.Decision.Sell, Form->ShortTermSell);
  EXPECT_EQ(Signal.Judgement.Texts.Probability, Form->Label1.Caption());
  EXPECT_EQ(Signal.Judgement.Texts.Predicted, Form->PredictedPriceShortStaticText.Caption());
  EXPECT_EQ(Signal.Judgement.Texts.StopLoss, Form->StopLossShortStaticText.Caption());
  EXPECT_EQ(Signal.Judgement.Texts.TakeProfit, Form->TakeProfitShortStaticText.Caption());
}

}  // namespace
