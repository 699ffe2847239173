// What people and spreadsheets read of a backtest: the summary, the per-bar CSV, the equity
// chart's geometry and what a window's Backtest command takes from the window.
#include "backtest/Report.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../ErrorMessage.h"
#include "../calculator/WindowFixture.h"
#include "PairedFixture.h"
#include "backtest/EquityChart.h"
#include "backtest/History.h"
#include "backtest/Record.h"
#include "backtest/Verdict.h"
#include "backtest/WindowBacktest.h"
#include "rtl/Exceptions.h"
#include "rtl/TextFiles.h"

using namespace qv;

namespace {

// A backtest of five bars worked out by hand: closes only, rising 20 pips a bar, the short term
// buying on bars 10 and 11 (both pass their take profit two bars on and exit at that close, 40
// pips up), selling on bar 12 (past its stop loss, 40 pips down), then No trade; the long term
// never trading.
TBacktestResult HandMade() {
  std::vector<std::string> Prices;
  for (int i = 0; i < 16; ++i) Prices.push_back(PriceText((11000 + 20 * i) / 10000.0, 4));
  const THistory History = HistoryOfPrices(Prices, {}, {});
  TBacktestSettings S;
  S.StopLoss = 30;
  S.TakeProfit = 30;
  S.From = 10;
  S.To = 14;
  S.Seed = 42;
  std::vector<TBarSignal> Short(5), Long(5);
  const int Kinds[] = {SignalKind::Buy, SignalKind::Buy, SignalKind::Sell, SignalKind::NoTrade, SignalKind::NoTrade};
  for (int i = 0; i < 5; ++i) {
    TDecision D;
    D.Kind = Kinds[i];
    SetLevels(D, History.Bars[static_cast<std::size_t>(9 + i)].Close, {30, 30, 4, false}, ShortTermRule);
    Short[static_cast<std::size_t>(i)] = {D.Kind, 60, 40, 1.2, D.StopLossLevel, D.TakeProfitLevel, {0, 0, 0}};
    Short[static_cast<std::size_t>(i)].Count[static_cast<std::size_t>(D.Kind)] = 1;
    Long[static_cast<std::size_t>(i)].Count[SignalKind::NoTrade] = 1;
  }
  return ScoreBacktest(History, S, Short, Long);
}

TEST(ReportTest, SummaryRowsOfTheSignalAndItsBaselines) {
  const TBacktestResult R = HandMade();
  const std::vector<TSummaryRow> Rows = SummaryRows(R.Short);
  const std::vector<std::pair<std::string, std::array<std::string, 3>>> Expected = {
      {"Buy / Sell / No trade", {"2 / 1 / 2", "5 / 0 / 0", "5 / 0 / 0"}},
      {"Trades", {"3", "5", "5"}},
      {"Won / lost / horizon / open", {"2 / 1 / 0 / 0", "5 / 0 / 0 / 0", "5 / 0 / 0 / 0"}},
      {"Hit / miss / flat", {"2 / 1 / 0", "5 / 0 / 0", "5 / 0 / 0"}},
      {"Direction hit rate", {"66.7% of 3", "100.0% of 5", "100.0% of 5"}},
      {"95% interval", {"20.8-93.9%", "56.6-100.0%", "56.6-100.0%"}},
      {"Same bars: hit rate", {"-", "100.0% of 3", "100.0% of 3"}},
      {"Same bars: the signal's", {"-", "66.7%", "66.7%"}},
      {"p-value (vs 50% / paired)", {"1.00", "1.00", "1.00"}},
      {"Closed trades", {"3", "5", "5"}},
      {"Pips", {"40.0", "200.0", "200.0"}},
      {"Mean pips per closed trade", {"13.3", "40.0", "40.0"}},
      {"Profit factor", {"2.00", "no loss", "no loss"}},
      {"Largest drawdown (pips)", {"40.0", "0.0", "0.0"}},
      {"Open trades (pips at the end)", {"-", "-", "-"}},
  };
  ASSERT_EQ(Rows.size(), Expected.size());
  for (std::size_t i = 0; i < Rows.size(); ++i) {
    SCOPED_TRACE(Rows[i].Label);
    EXPECT_EQ(Rows[i].Label, Expected[i].first);
    EXPECT_EQ(Rows[i].Values, Expected[i].second);
    EXPECT_EQ(Rows[i].ClosedOnly, Rows[i].Label == "Pips" || Rows[i].Label == "Mean pips per closed trade" ||
                                      Rows[i].Label == "Profit factor" || Rows[i].Label.starts_with("Largest drawdown"));
  }
  EXPECT_FALSE(ClosedCaveat(R.Short));
  EXPECT_EQ(SummaryRows(R.Long)[4].Values[0], "-");  // no trade: no hit rate
  EXPECT_EQ(SummaryRows(R.Long)[8].Values, (std::array<std::string, 3>{"-", "-", "-"}));  // nothing to test
  EXPECT_EQ(SummaryRows(R.Long)[12].Values[0], "-");
  // Under each table: the verdict, and the predicted price (1.2 throughout, 760 pips on
  // average from the next closes) beside no change (20 pips a bar).
  EXPECT_EQ(SeriesNotes(R.Short),
            (std::vector<std::string>{"Verdict: No evidence of an edge: right 66.7% of 3 (50%: p = 1.00), as often as "
                                      "the last move (p = 1.00) and always Buy (p = 1.00) on the same bars.",
                                      "Predicted price: 760.0 pips from the next close on average; no change (the last "
                                      "close): 20.0 pips"}));
  EXPECT_EQ(SeriesNotes(R.Long).front(), "Verdict: Nothing to judge: no Buy or Sell was followed by a close that moved.");

  const std::vector<std::string> About = BacktestDescription(R);
  EXPECT_EQ(About[0], "Bars 10 to 14 of 16, 1 training per signal, seed 42");
  EXPECT_EQ(About[1], "Stop loss 30 and take profit 30 pips (long term 45 and 45), 4 decimals");
  EXPECT_EQ(About[2], "Spread 0.0 pips, horizon 50 bars; levels checked on the closes (the file has no high and "
                      "low): a trade exits at the close that passes its level");
  TBacktestResult OneDecimal = R;
  OneDecimal.Settings.Decimals = 1;
  EXPECT_TRUE(BacktestDescription(OneDecimal)[1].ends_with("), 1 decimal"));
  const std::string Text = SummaryText(R);
  EXPECT_NE(Text.find("Short term  "), std::string::npos);
  EXPECT_NE(Text.find("Long term  "), std::string::npos);
}

// The user guide quotes the verdict, the record line and the Record column: its quotes are the
// words the program writes for those figures.
TEST(ReportTest, TheGuidesQuotesAreTheReportsOwnWords) {
  using test::PairedOf;
  const auto Series = [](int Hits, int Directions, const TPairedStats& LastMove, const TPairedStats& AlwaysBuy) {
    TSeriesReport S;
    S.Signal.Stats.Hits = Hits;
    S.Signal.Stats.Directions = Directions;
    S.Verdict = VerdictOf(S.Signal.Stats, LastMove, AlwaysBuy);
    return S;
  };
  // 141 of 293 right; 23 against 30 bars where one side alone was right (p = 0.41), 16 against 20 (p = 0.62).
  const TSeriesReport Coin = Series(141, 293, PairedOf(293, 141, 23, 30), PairedOf(293, 141, 16, 20));
  // 79 of 164 right, the last move 80 of the same bars; the long term 87 of 170.
  TRecord Record;
  Record.Short = Series(79, 164, PairedOf(164, 79, 20, 21), PairedOf(164, 79, 20, 21));
  Record.Long = Series(87, 170, PairedOf(170, 87, 10, 10), PairedOf(170, 87, 10, 10));

  std::ifstream File(QUORVANE_GUIDE_HTML);
  ASSERT_TRUE(File);
  std::stringstream Html;
  Html << File.rdbuf();
  std::string Guide;  // every run of blanks and line ends one blank, as a reader sees it
  for (const char C : Html.str())
    if (!std::isspace(static_cast<unsigned char>(C))) Guide += C;
    else if (!Guide.empty() && Guide.back() != ' ') Guide += ' ';
  for (const std::string& Quote : {Coin.Verdict.Sentence, RecordText(Record.Short), RecordSummary(Record)})
    EXPECT_NE(Guide.find(Quote), std::string::npos) << Quote;
}

// Trades that never close: nine closes of 1.1000, then a pip up each bar to 1.1007; the short
// term buys on bars 12 and 13 only, and no level is reached before the history ends.
TEST(ReportTest, FewClosedTradesAreSaidFirstAndTheChartMarksTheOpenOnes) {
  std::vector<std::string> Prices;
  for (int i = 0; i < 16; ++i) Prices.push_back(PriceText((11000 + std::max(0, i - 8)) / 10000.0, 4));
  const THistory History = HistoryOfPrices(Prices, {}, {});
  TBacktestSettings S;
  S.From = 10;
  S.To = 14;
  std::vector<TBarSignal> Short(5), Long(5);
  for (const int i : {2, 3}) {
    TDecision D;
    D.Kind = SignalKind::Buy;
    SetLevels(D, History.Bars[static_cast<std::size_t>(9 + i)].Close, {30, 30, 4, false}, ShortTermRule);
    Short[static_cast<std::size_t>(i)] = {D.Kind, 60, 40, 1.1, D.StopLossLevel, D.TakeProfitLevel, {1, 0, 0}};
  }
  const TBacktestResult R = ScoreBacktest(History, S, Short, Long);
  const TStrategyStats& Signal = R.Short.Signal.Stats;
  EXPECT_EQ(Signal.Open, 2);
  EXPECT_EQ(Signal.Closed, 0);
  EXPECT_EQ(Signal.OpenPips, 4 + 3);  // from 1.1003 and 1.1004 to 1.1007
  EXPECT_EQ(Signal.Pips, 0);
  EXPECT_EQ(ClosedCaveat(R.Short), "Fewer than half the trades closed (signal 0 of 2, last move 0 of 5, always Buy 0 "
                                   "of 5): pips, profit factor and drawdown rest on the closed ones alone and say little.");
  const std::string Text = SummaryText(R);
  const std::size_t Caveat = Text.find("Short term: fewer than half the trades closed (signal 0 of 2,");
  ASSERT_NE(Caveat, std::string::npos);
  EXPECT_LT(Caveat, Text.find("Short term  "));  // before the figures
  EXPECT_EQ(SummaryRows(R.Short).back().Values, (std::array<std::string, 3>{"7.0", "20.0", "20.0"}));

  // The chart: bars 10 to 16 over 58..386 pixels, pips 0 to 20 over 262..40. The signal's
  // open trades begin at bar 12 and are worth 7 pips at the last close, the baselines' 20.
  const TEquityChart C = EquityChart(R.Short, "", 400, 300);
  ASSERT_TRUE(C.OpenFrom);
  EXPECT_DOUBLE_EQ(*C.OpenFrom, 58 + 2.0 / 6 * 328);
  ASSERT_TRUE(C.Lines[0].OpenEnd);
  EXPECT_DOUBLE_EQ(C.Lines[0].OpenEnd->X, 386);
  EXPECT_DOUBLE_EQ(C.Lines[0].OpenEnd->Y, 262 - 7.0 / 20 * 222);
  EXPECT_DOUBLE_EQ(C.Lines[0].Points.back().Y, 262);  // no trade closed
  ASSERT_TRUE(C.Lines[1].OpenEnd);
  EXPECT_DOUBLE_EQ(C.Lines[1].OpenEnd->Y, 40);
  EXPECT_FALSE(EquityChart(HandMade().Short, "", 400, 300).OpenFrom);
}

struct CsvTest : test::TemporaryFolderTest {};

TEST_F(CsvTest, OneRowPerBarWrittenWholeOrNotAtAll) {
  const TBacktestResult R = HandMade();
  const std::string Csv = BacktestCsv(R);
  std::vector<std::string> Lines;
  for (std::size_t At = 0, End; (End = Csv.find("\r\n", At)) != std::string::npos; At = End + 2)
    Lines.push_back(Csv.substr(At, End - At));
  ASSERT_EQ(Lines.size(), 6u);
  EXPECT_EQ(Lines[0],
            "bar,close,short_signal,short_buy,short_sell,short_predicted,short_stop_loss,short_take_profit,"
            "short_trainings_buy,short_trainings_sell,short_trainings_no_trade,short_direction,short_outcome,"
            "short_exit_bar,short_pips,long_signal,long_buy,long_sell,long_predicted,long_stop_loss,long_take_profit,"
            "long_trainings_buy,long_trainings_sell,long_trainings_no_trade,long_direction,long_outcome,long_exit_bar,"
            "long_pips");
  EXPECT_EQ(Lines[1], "10,1.118,Buy,60.00,40.00,1.2000,1.1150,1.1210,1,0,0,hit,take profit,12,40,"
                      "No trade,0.00,0.00,0.0000,,,0,0,1,,,,");
  EXPECT_EQ(Lines[3], "12,1.122,Sell,60.00,40.00,1.2000,1.1250,1.1190,0,1,0,miss,stop loss,14,-40,"
                      "No trade,0.00,0.00,0.0000,,,0,0,1,,,,");
  EXPECT_EQ(Lines[5].substr(0, 22), "14,1.126,No trade,60.0");

  // Over an older file; into a folder that does not exist, an error and nothing written.
  const std::string Path = PathOf("bars.csv");
  WriteBytes(Path, "kept");
  EXPECT_EQ(test::MessageOf([&] { WriteBacktestCsv(R, PathOf("missing/bars.csv")); }),
            "Cannot create file \"" + PathOf("missing/bars.csv") + "\". No such file or directory");
  WriteBacktestCsv(R, Path);
  EXPECT_EQ(ReadBytes(Path), Csv);
  EXPECT_EQ(Entries(), std::vector<std::string>{"bars.csv"}) << "no file of the write is left beside it";
}

TEST(EquityChartTest, CurvesAxesAndTicksOnRoundSteps) {
  struct Step {
    double Range;
    double Expected;
  };
  for (const Step S : {Step{10, 2}, Step{100, 20}, Step{7, 2}, Step{1, 0.2}, Step{0.3, 0.1}, Step{390, 100}, Step{0, 1}})
    EXPECT_DOUBLE_EQ(RoundStep(S.Range, 5), S.Expected) << S.Range;

  TSeriesReport Series;
  Series.Signal = {{}, 9, {0, 30, 60}};
  Series.LastMove = {{}, 9, {0, -30, -60}};
  Series.AlwaysBuy = {{}, 9, {0, 0, 0}};
  const TEquityChart C = EquityChart(Series, "Short term", 400, 300);
  // The plot lies inside the picture with room for the labels at its left and below it; pips
  // run from -100 (its bottom) to 100 (its top) in steps of 50, bars 10 to 12 across it.
  EXPECT_GT(C.Left, 0);
  EXPECT_LT(C.Right, 400);
  EXPECT_GT(C.Top, 0);
  EXPECT_LT(C.Bottom, 300);
  EXPECT_GT(C.Right - C.Left, 300);
  EXPECT_GT(C.Bottom - C.Top, 200);
  const double Height = C.Bottom - C.Top;
  const auto YOf = [&](double Pips) { return C.Bottom - (Pips + 100) / 200 * Height; };
  EXPECT_DOUBLE_EQ(C.ZeroY, YOf(0));
  ASSERT_EQ(C.YTicks.size(), 5u);
  EXPECT_EQ(C.YTicks.front().Label, "-100");
  EXPECT_DOUBLE_EQ(C.YTicks.front().At, C.Bottom);
  EXPECT_EQ(C.YTicks[2].Label, "0");
  EXPECT_EQ(C.YTicks.back().Label, "100");
  EXPECT_DOUBLE_EQ(C.YTicks.back().At, C.Top);
  ASSERT_EQ(C.XTicks.size(), 3u);
  EXPECT_EQ(C.XTicks[0].Label, "10");
  EXPECT_DOUBLE_EQ(C.XTicks[0].At, C.Left);
  EXPECT_DOUBLE_EQ(C.XTicks[1].At, (C.Left + C.Right) / 2);
  EXPECT_DOUBLE_EQ(C.XTicks[2].At, C.Right);
  ASSERT_EQ(C.Lines.size(), 3u);
  EXPECT_EQ(C.Lines[0].Label, "Signal");
  EXPECT_EQ(C.Lines[0].Colour, SignalCurveColour);
  ASSERT_EQ(C.Lines[0].Points.size(), 3u);
  EXPECT_DOUBLE_EQ(C.Lines[0].Points[2].X, C.Right);
  EXPECT_DOUBLE_EQ(C.Lines[0].Points[2].Y, YOf(60));
  EXPECT_DOUBLE_EQ(C.Lines[1].Points[2].Y, YOf(-60));
  EXPECT_DOUBLE_EQ(C.Lines[2].Points[1].Y, YOf(0));
  EXPECT_LT(C.Lines[0].Legend.X, C.Lines[1].Legend.X);
  EXPECT_EQ(C.Title, "Short term");
}

TEST(EquityChartTest, ALongCurveKeepsTheExtremesOfEveryPixelColumn) {
  TSeriesReport Series;
  std::vector<double> Zigzag;
  for (int i = 0; i < 20000; ++i) Zigzag.push_back(i % 2 ? 10.0 * (i % 7) : -5.0 * (i % 5));
  Zigzag[12345] = 600;  // one spike, a single bar wide, on a round step of the scale
  Series.Signal = {{}, 0, Zigzag};
  Series.LastMove = Series.AlwaysBuy = {{}, 0, std::vector<double>(20000, 0.0)};
  const TEquityChart C = EquityChart(Series, "", 272, 200);  // a plot 200 pixels wide
  const std::vector<TEquityPoint>& Points = C.Lines[0].Points;
  EXPECT_LE(Points.size(), 400u);
  double Top = C.Bottom;
  for (const TEquityPoint& P : Points) Top = std::min(Top, P.Y);
  EXPECT_DOUBLE_EQ(Top, C.Top);  // the spike is the highest point and reaches the top
  for (std::size_t i = 1; i < Points.size(); ++i) EXPECT_LE(Points[i - 1].X, Points[i].X);
}

struct WindowBacktestTest : test::WindowTest {};

TEST_F(WindowBacktestTest, TakesTheLoadedPricesTheirRangesAndTheFieldsWithoutChangingAnything) {
  Script.Files.push_back(QUORVANE_EXAMPLES_DIR "/EURUSD-M15.csv");
  Form->LoadButtonClick();
  Form->StopLossEdit.SetText("25");
  Form->TakeProfitEdit.SetText("40");
  Form->DecimalComboBox.SetItemIndex(2);
  Form->TrainingsPerSignal = 3;
  const TBacktestRequest R = BacktestRequestOf(*Form);
  EXPECT_EQ(R.History.Bars.size(), 60u);
  EXPECT_TRUE(R.History.HasRange);
  EXPECT_EQ(R.History.Bars[0].Close, 1.0853);
  EXPECT_EQ(R.History.Bars[0].High, 1.08535);
  EXPECT_EQ(R.History.Bars[0].Open, 1.08512);
  EXPECT_EQ(R.History.Fills(), TFillRule::Open);
  EXPECT_EQ(R.Settings.StopLoss, 25);
  EXPECT_EQ(R.Settings.TakeProfit, 40);
  EXPECT_EQ(R.Settings.Decimals, 3);
  EXPECT_EQ(R.Settings.Runs, 3);
  EXPECT_EQ(R.Settings.From, 10);
  EXPECT_EQ(R.Settings.To, 59);
  EXPECT_EQ(R.Title, "EUR/USD 15 Min - EURUSD-M15.csv");  // the window's title
  EXPECT_TRUE(Entries().empty()) << "nothing is stored";

  // Typed prices (no export): the closes alone; a bad price names its place.
  Form->Memo5.SetStrings({"1.1", "x"});
  Form->LoadedHigh.clear();
  Form->LoadedLow.clear();
  Form->LoadedOpen.clear();
  EXPECT_EQ(test::MessageOf([&] { BacktestRequestOf(*Form); }), "'x' is not a valid floating point value (price 2)");
  Form->StopLossEdit.SetText("3.5");
  EXPECT_EQ(test::MessageOf([&] { BacktestRequestOf(*Form); }), "'3.5' is not a valid integer value");

  // Only typed prices: no history at all.
  Form->Memo5.Clear();
  EXPECT_EQ(test::MessageOf([&] { BacktestRequestOf(*Form); }), SNoHistory);
}

}  // namespace
