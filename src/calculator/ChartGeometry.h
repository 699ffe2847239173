// The geometry of a result chart: where each move of a series is drawn and in which colour.
// The window only paints what this computes.
#pragma once

#include <cstdint>
#include <vector>

#include "data/WavUtils.h"

namespace qv {

struct TChartPoint {
  int X = 0, Y = 0;
  bool operator==(const TChartPoint&) const = default;
};

/// One line of the chart, drawn from the end of the previous one.
struct TChartSegment {
  TChartPoint To;
  bool Falling = false;  // the earlier value is greater than the later one
  bool operator==(const TChartSegment&) const = default;
};

inline constexpr int ChartPenWidth = 3;
inline constexpr std::uint32_t FallingColour = 0x3088ED;  // RGB 48, 136, 237
inline constexpr std::uint32_t RisingColour = 0x5EAF2E;   // RGB 94, 175, 46

struct TChartGeometry {
  TChartPoint Start;                     // where the pen starts, without drawing
  std::vector<TChartSegment> Segments;   // the moves between the prices
  TChartPoint Badge;                     // top left corner of the signal badge
};

/// The smallest and the largest value of a series of at least one value.
void FindMinMax(const TVector& V, double& Min, double& Max);

/// The vertical scale of a chart of height H: the smallest value lies 10 pixels above the
/// bottom edge, the largest 10 pixels below the top edge.
struct TChartYScale {
  double Min = 0, Range = 1;
  bool Flat = true;  // no scale (an empty series, or a range a double cannot scale)
  int H = 0;
  /// The row of value v, rounded to the nearest integer, halves to the even neighbour.
  int Y(double v) const;
};

/// The scale of the series V (prices and prediction) in an area H pixels high.
TChartYScale ChartYScale(const TVector& V, int H);

/// The pixels between two points of a chart of n values in an area W wide.
int ChartStep(int n, int W, bool LongTerm);

/// The chart of V (the prices, then the prediction) in an area of W x H pixels. The short-term
/// chart spaces its points by (W - 20) div 10, the long-term one by ((W - 20) div n) - 1. The
/// prediction is not drawn but takes part in the vertical scale. An empty series gives an
/// empty chart; a range that a double cannot scale is drawn like an empty range.
TChartGeometry ChartGeometry(const TVector& V, int W, int H, bool LongTerm);

}  // namespace qv
