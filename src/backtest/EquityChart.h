// The geometry of a backtest's equity chart: the cumulative pips of a series' signal and of its
// two baselines over the bars, with axes, ticks and labels. The result window only paints
// what this computes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backtest/Backtest.h"

namespace qv {

struct TEquityPoint {
  double X = 0, Y = 0;  // pixels from the top left corner of the chart
};

/// One curve: a way of trading, its colour and where its legend entry stands.
struct TEquityLine {
  std::string Label;
  std::uint32_t Colour = 0;         // RGB
  std::vector<TEquityPoint> Points;
  TEquityPoint Legend;              // the left end of its legend entry's line
  std::optional<TEquityPoint> OpenEnd;  // at the last bar, the closed pips with the open trades' value added
};

/// A tick on an axis: its place along the axis in pixels and its label.
struct TEquityTick {
  double At = 0;
  std::string Label;
};

/// Everything the chart paints.
struct TEquityChart {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;  // the plot area
  double ZeroY = 0;                                 // the line of 0 pips
  std::vector<TEquityLine> Lines;                   // the signal, the last move, always Buy
  std::optional<double> OpenFrom;                   // where the signal's still open trades began, to the right edge
  std::string OpenLabel = "open trades";
  std::vector<TEquityTick> XTicks, YTicks;          // bars below the plot, pips left of it
  std::string Title;
  std::string XLabel = "Bar";
  std::string YLabel = "Pips";
};

inline constexpr std::uint32_t SignalCurveColour = 0x1E5BC6;    // blue
inline constexpr std::uint32_t LastMoveCurveColour = 0xE0801C;  // orange
inline constexpr std::uint32_t AlwaysBuyCurveColour = 0x7A7A7A; // grey

/// The chart of a series' equity curves in Width x Height pixels. The curves count closed
/// trades; a curve with open trades ends in a mark of their value at the last close, and the
/// bars from the signal's first still open trade on are marked. The vertical scale holds every
/// curve, those marks and 0; both axes are marked at round steps. A curve of more bars than the
/// plot has pixels keeps the lowest and highest value of each pixel column, so no extreme is lost.
TEquityChart EquityChart(const TSeriesReport& Series, const std::string& Title, int Width, int Height);

/// A round step (1, 2 or 5 times a power of ten) that cuts Range into at most about Count parts.
double RoundStep(double Range, int Count);

}  // namespace qv
