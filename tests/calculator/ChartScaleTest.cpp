// The scale around a result chart's price line: rounded price levels, bar numbers, the
// predicted point, the stop-loss and take-profit lines, the badge's place and the tooltip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "calculator/ChartScale.h"

namespace qv {
namespace {

constexpr int kW = 425, kBadgeW = 100, kBadgeH = 41;

TVector Ramp(double From, double To, int Count) {
  TVector V;
  for (int I = 0; I < Count; ++I) V.push_back(From + (To - From) * I / (Count - 1));
  return V;
}

std::vector<std::string> Texts(const TChartScale& Scale) {
  std::vector<std::string> Result;
  for (const TChartLevel& Level : Scale.Levels) Result.push_back(Level.Text);
  return Result;
}

struct TLevelCase {
  const char* Name;
  TVector V;
  int Decimals;
  std::vector<std::string> Expected;
};

TEST(ChartScale, LevelsAreFewRoundValuesInTheWindowsDecimals) {
  const TLevelCase Cases[] = {
      {"steps of 0.005", Ramp(1.08, 1.09, 11), 4, {"1.0800", "1.0850", "1.0900"}},
      {"never finer than the last decimal", Ramp(1.0840, 1.0842, 11), 4, {"1.0840", "1.0841", "1.0842"}},
      {"two decimals", Ramp(113.23, 114.05, 11), 2, {"113.40", "113.60", "113.80", "114.00"}},
      {"five decimals", Ramp(1.08412, 1.08437, 11), 5, {"1.08415", "1.08420", "1.08425", "1.08430", "1.08435"}},
      {"no round value inside: the extremes, read alike", Ramp(1.0841, 1.0849, 11), 2, {"1.08"}},
      {"no round value inside: the extremes", Ramp(1.0841, 1.0869, 11), 2, {"1.08", "1.09"}},
      {"a constant series", TVector(11, 1.3), 4, {"1.3000"}},
      {"no scale beyond a double", {-1e308, 1e308, 0, 1, 2, 3, 4, 5, 6, 7, 8}, 4, {}},
      {"an empty series", {}, 4, {}},
  };
  for (const TLevelCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const TChartScale Scale = ChartScale(Case.V, kW, 250, false, {Case.Decimals, {}, {}}, kBadgeW, kBadgeH);
    EXPECT_EQ(Texts(Scale), Case.Expected);
  }
}

TEST(ChartScale, LevelsLieOnTheRowsOfTheirValues) {
  // 1.08 to 1.09 in 250 pixels: the lowest value 10 above the bottom, the highest 10 below
  // the top, the middle halfway.
  const TChartScale Scale = ChartScale(Ramp(1.08, 1.09, 11), kW, 250, false, {}, kBadgeW, kBadgeH);
  ASSERT_EQ(Scale.Levels.size(), 3u);
  EXPECT_EQ(Scale.Levels[0].Y, 240);
  EXPECT_EQ(Scale.Levels[1].Y, 125);
  EXPECT_EQ(Scale.Levels[2].Y, 10);
  // Each text sits just above its row, or below it where the top leaves no room.
  EXPECT_EQ(Scale.Levels[0].Box.Y + Scale.Levels[0].Box.H, 239);
  EXPECT_GT(Scale.Levels[2].Box.Y, 10);
  for (const TChartLevel& Level : Scale.Levels) EXPECT_GE(Level.Box.Y, 0);
}

TEST(ChartScale, BarNumbersAndThePredictedPoint) {
  struct {
    const char* Name;
    int Count;
    bool LongTerm;
    std::vector<int> Bars;  // the numbered bars
    int FirstX, LastX;      // columns of the first and last numbers
    TChartPoint Prediction;
  } const Cases[] = {
      {"short term: every bar", 11, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10, 370, {410, 10}},
      {"long term of 11", 11, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10, 325, {360, 10}},
      {"long term of 51: every fifth", 51, true, {1, 6, 11, 16, 21, 26, 31, 36, 41, 46}, 10, 280, {310, 10}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const TChartScale Scale = ChartScale(Ramp(1, Case.Count, Case.Count), kW, 249, Case.LongTerm, {}, kBadgeW, kBadgeH);
    std::vector<int> Bars;
    for (const TBarNumber& Bar : Scale.Bars) Bars.push_back(Bar.Bar);
    EXPECT_EQ(Bars, Case.Bars);
    EXPECT_EQ(Scale.Bars.front().X, Case.FirstX);
    EXPECT_EQ(Scale.Bars.back().X, Case.LastX);
    for (std::size_t I = 1; I < Scale.Bars.size(); ++I)
      EXPECT_FALSE(Scale.Bars[I].Box.Intersects(Scale.Bars[I - 1].Box)) << Scale.Bars[I].Bar;
    ASSERT_TRUE(Scale.Prediction);
    EXPECT_EQ(*Scale.Prediction, Case.Prediction);
  }
  // A prediction below every price marks the bottom row.
  TVector Low = Ramp(1.08, 1.09, 11);
  Low.back() = 1.07;
  EXPECT_EQ(ChartScale(Low, kW, 249, false, {}, kBadgeW, kBadgeH).Prediction, (TChartPoint{410, 239}));
}

TEST(ChartScale, StopLossAndTakeProfitLines) {
  const TVector V = Ramp(1.08, 1.09, 11);  // rows: 1.08 at 240, 1.09 at 10 (H 250)
  struct {
    const char* Name;
    TChartLevels Levels;
    std::vector<std::string> Texts;
    std::vector<int> Rows;
    std::vector<bool> Beyond;
    std::vector<int> Lefts;  // of the labels: the right edge, or beside the scale (64)
  } const Cases[] = {
      // The take-profit label would cover the line's rise to its top right end.
      {"both inside", {4, 1.0822, 1.0877}, {"SL 1.0822", "TP 1.0877"}, {189, 63}, {false, false}, {333, 64}},
      {"beyond both edges", {4, 1.0700, 1.1000}, {"SL 1.0700 \u2193", "TP 1.1000 \u2191"}, {248, 1}, {true, true},
       {333, 64}},
      {"five decimals", {5, 1.08125, 1.0899}, {"SL 1.08125", "TP 1.08990"}, {211, 12}, {false, false}, {333, 64}},
      {"no trade: no levels", {4, {}, {}}, {}, {}, {}, {}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const TChartScale Scale = ChartScale(V, kW, 250, false, Case.Levels, kBadgeW, kBadgeH);
    std::vector<std::string> Texts;
    std::vector<int> Rows;
    std::vector<bool> Beyond;
    std::vector<int> Lefts;
    for (const TChartLine& Line : Scale.Lines) {
      Texts.push_back(Line.Text);
      Rows.push_back(Line.Y);
      Beyond.push_back(Line.Beyond);
      Lefts.push_back(Line.Box.X);
    }
    EXPECT_EQ(Texts, Case.Texts);
    EXPECT_EQ(Rows, Case.Rows);
    EXPECT_EQ(Beyond, Case.Beyond);
    EXPECT_EQ(Lefts, Case.Lefts);
  }
  // A chart without a scale draws no levels.
  EXPECT_TRUE(ChartScale({-1e308, 1e308, 0, 1, 2, 3, 4, 5, 6, 7, 8}, kW, 250, false, {4, 1.0, 2.0}, kBadgeW,
                         kBadgeH).Lines.empty());
}

TEST(ChartScale, LineLabelsKeepClearOfTheBarNumbersAndOfEachOther) {
  // A falling series: the levels of a Sell near its lowest point, near the bar numbers; and
  // levels a pip apart, whose labels would lie on each other.
  const TVector Falling = Ramp(2044.0, 2039.0, 11);
  struct {
    const char* Name;
    TVector V;
    TChartLevels Levels;
    bool LongTerm;
  } const Cases[] = {
      {"take profit at the bottom", Falling, {2, 2039.37, 2038.77}, false},
      {"levels a pip apart", Ramp(1.08, 1.09, 51), {4, 1.0851, 1.0850}, true},
      {"levels on one row", Ramp(1.08, 1.09, 11), {4, 1.0850, 1.0850}, false},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const TChartScale Scale = ChartScale(Case.V, kW, 249, Case.LongTerm, Case.Levels, kBadgeW, kBadgeH);
    ASSERT_EQ(Scale.Lines.size(), 2u);
    EXPECT_FALSE(Scale.Lines[0].Box.Intersects(Scale.Lines[1].Box));
    for (const TChartLine& Line : Scale.Lines) {
      for (const TBarNumber& Bar : Scale.Bars) EXPECT_FALSE(Line.Box.Intersects(Bar.Box)) << Line.Text << " over bar " << Bar.Bar;
      EXPECT_GE(Line.Box.Y, 0);
      EXPECT_LE(std::abs(Line.Box.Y + Line.Box.H / 2 - Line.Y), 20) << Line.Text << " strays from its line";
    }
  }
}

TEST(ChartScale, TheBadgeCoversNoPriceLine) {
  TVector Falling = Ramp(1.09, 1.08, 11);
  TVector Rising = Ramp(1.08, 1.09, 11);
  // Rising, then falling back: the line reaches the top in the middle and ends high.
  TVector Peak{1.080, 1.083, 1.086, 1.089, 1.090, 1.089, 1.086, 1.086, 1.087, 1.0894, 1.0894};
  struct {
    const char* Name;
    TVector V;
    TChartLevels Levels;
    TChartRect Badge;
  } const Cases[] = {
      {"falling: top right as before", Falling, {}, {325, 5, 100, 41}},
      {"rising: top middle", Rising, {}, {162, 5, 100, 41}},
      // Top left would cover the text of the highest level.
      {"a top in the middle and a high end: bottom right", Peak, {}, {325, 197, 100, 41}},
      {"a stop-loss line along the top: bottom middle", Falling, {4, 1.0900, {}}, {162, 197, 100, 41}},
      {"an empty series: top right", {}, {}, {325, 5, 100, 41}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const TChartScale Scale = ChartScale(Case.V, kW, 250, false, Case.Levels, kBadgeW, kBadgeH);
    EXPECT_EQ(Scale.Badge, Case.Badge);
  }
}

TEST(ChartScale, ToolTipNamesWhatLiesUnderTheMouse) {
  const TVector V = Ramp(1.08, 1.09, 11);
  const TChartLevels Levels{4, 1.0822, 1.0877};  // rows 189 and 63 in 250 pixels
  struct {
    TChartPoint Mouse;
    const char* Expected;
  } const Cases[] = {
      {{10, 100}, "Bar 1 of 10: 1.0800"},
      {{29, 100}, "Bar 1 of 10: 1.0800"},   // within half a step
      {{31, 100}, "Bar 2 of 10: 1.0810"},
      {{370, 30}, "Bar 10 of 10: 1.0890"},
      {{405, 30}, "Predicted: 1.0900"},
      {{210, 187}, "Stop loss: 1.0822"},     // a line wins over the point
      {{210, 64}, "Take profit: 1.0877"},
      {{431, 30}, ""},                       // beyond the prediction
      {{-15, 30}, ""},                       // before the first point
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Mouse.X);
    EXPECT_EQ(ChartToolTip(V, kW, 250, false, Levels, Case.Mouse), Case.Expected);
  }
  EXPECT_EQ(ChartToolTip({}, kW, 250, false, Levels, {10, 10}), "");
  // Long term of 51 values: six pixels a bar.
  EXPECT_EQ(ChartToolTip(Ramp(1, 51, 51), kW, 250, true, {2, {}, {}}, {16, 100}), "Bar 2 of 50: 2.00");
}

}  // namespace
}  // namespace qv
