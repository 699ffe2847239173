// What a result chart shows besides its price line: a price scale of rounded levels, the bar
// numbers, the predicted price as a marked point after the last price, the stop-loss and
// take-profit lines, the place of the badge, and the text of what lies under the mouse. The
// window only paints what this computes; the price line itself is ChartGeometry's.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calculator/ChartGeometry.h"

namespace qv {

class TfrmNeuralNetExtend;

/// A rectangle of the chart area, in pixels.
struct TChartRect {
  int X = 0, Y = 0, W = 0, H = 0;
  bool Intersects(const TChartRect& Other) const;
  bool operator==(const TChartRect&) const = default;
};

/// A level of the price scale: a tick at the left edge at row Y and its text in Box.
struct TChartLevel {
  double Value = 0;
  int Y = 0;
  std::string Text;  // the value in the window's decimals
  TChartRect Box;
};

/// The number of a bar (1 is the oldest price) under its point.
struct TBarNumber {
  int Bar = 0;
  int X = 0;
  TChartRect Box;
};

enum class TChartLineKind { StopLoss, TakeProfit };

/// A dashed line across the chart at a stop-loss or take-profit level, with its label at the
/// right edge, or beside the price scale where the right edge would cover the price line.
struct TChartLine {
  TChartLineKind Kind = TChartLineKind::StopLoss;
  double Value = 0;
  int Y = 0;
  bool Beyond = false;  // the level lies outside the area: the line runs along its edge
  std::string Text;     // "SL 1.0800", "TP 1.0920", with an arrow when Beyond
  TChartRect Box;
};

/// What the chart is told besides its series.
struct TChartLevels {
  int Decimals = 4;                  // of the prices the chart shows
  std::optional<double> StopLoss;    // once calculated with a Buy or Sell signal
  std::optional<double> TakeProfit;
};

/// Everything drawn around the price line of a chart.
struct TChartScale {
  std::vector<TChartLevel> Levels;         // lowest first
  std::vector<TBarNumber> Bars;            // every bar when there is room, else every k-th
  std::optional<TChartPoint> Prediction;   // the predicted price, one step after the last
  std::vector<TChartLine> Lines;           // stop loss, then take profit
  TChartRect Badge;                        // where the signal badge goes
};

/// The scale of the chart of V (prices, then the prediction) in an area of W x H pixels,
/// spaced as ChartGeometry spaces it. The levels are 2 to 5 round values between the lowest
/// and the highest value, never finer than one unit of the last decimal; where no two round
/// values fit, the lowest and the highest value themselves. The badge of BadgeW x BadgeH goes
/// to the first of its places (top right, top middle, top left, then the same along the
/// bottom) where it covers neither the price line, the predicted point, a stop-loss or
/// take-profit line nor a text; failing that, where it covers no line and the fewest texts,
/// else where it covers the fewest lines. An empty series has an empty scale and its badge at
/// the top right.
TChartScale ChartScale(const TVector& V, int W, int H, bool LongTerm, const TChartLevels& Levels,
                       int BadgeW, int BadgeH);

/// The text of what lies at Mouse: a stop-loss or take-profit line within 3 pixels ("Stop loss:
/// 1.0800"), else the point whose column is nearest ("Bar 4 of 10: 1.0851", "Predicted:
/// 1.0881") when Mouse is within half a step of it; empty elsewhere.
std::string ChartToolTip(const TVector& V, int W, int H, bool LongTerm, const TChartLevels& Levels,
                         TChartPoint Mouse);

/// The decimals and the stop-loss and take-profit levels a window's short- or long-term chart
/// shows: the levels of its result texts, when they hold a price.
TChartLevels ChartLevelsOf(const TfrmNeuralNetExtend& Form, bool LongTerm);

}  // namespace qv
