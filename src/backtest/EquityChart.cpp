/*
 * Lays out an equity chart for one series report: the signal's curve and both baselines' curves,
 * in pips against the bar, with round ticks on both axes. EquityChart fixes the plot rectangle
 * from the margins. It then finds a vertical range holding every curve, each curve's end marked to
 * its open trades, and 0, and maps pips and bars to pixels. PointsOf thins long curves to at most
 * two points per pixel column.
 */
#include "backtest/EquityChart.h"

#include <algorithm>
#include <cmath>

#include "rtl/SysUtils.h"

namespace qv {

namespace {

// Room around the plot for the tick labels, the axis names, the title and the legend.
constexpr double MarginLeft = 58, MarginRight = 14, MarginTop = 40, MarginBottom = 38;
constexpr double LegendSpacing = 110;
constexpr int TicksWanted = 5;

// Decimals that show every tick of a step apart.
int DecimalsOf(double Step) { return Step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(Step) - 1e-9)); }

// The points of a curve, at most two per pixel column: each column's lowest and highest
// value in the order they came.
std::vector<TEquityPoint> PointsOf(const std::vector<double>& Equity, double Left, double Right,
                                   const auto& YOf) {
  std::vector<TEquityPoint> Points;
  const std::size_t N = Equity.size();
  if (N == 0) return Points;
  const double Width = Right - Left;
  const auto XOf = [&](std::size_t i) { return N == 1 ? Left + Width / 2 : Left + Width * static_cast<double>(i) / static_cast<double>(N - 1); };
  const std::size_t Columns = static_cast<std::size_t>(std::max(1.0, std::floor(Width)));
  // Curves of up to two values per column keep every value.
  if (N <= 2 * Columns) {
    for (std::size_t i = 0; i < N; ++i) Points.push_back({XOf(i), YOf(Equity[i])});
    return Points;
  }
  for (std::size_t c = 0; c < Columns; ++c) {
    // Integer division spreads the values over the columns: 1000 values over 300 columns give
    // columns of 3 or 4 values, column 0 holding values 0 to 2.
    const std::size_t First = c * N / Columns, End = (c + 1) * N / Columns;
    if (First >= End) continue;
    const auto [Low, High] = std::minmax_element(Equity.begin() + static_cast<std::ptrdiff_t>(First),
                                                 Equity.begin() + static_cast<std::ptrdiff_t>(End));
    // The two extremes are kept in their order in the curve, so the line still runs forward in
    // time.
    const auto Earlier = std::min(Low, High), Later = std::max(Low, High);
    Points.push_back({XOf(static_cast<std::size_t>(Earlier - Equity.begin())), YOf(*Earlier)});
    if (Later != Earlier) Points.push_back({XOf(static_cast<std::size_t>(Later - Equity.begin())), YOf(*Later)});
  }
  return Points;
}

}  // namespace

double RoundStep(double Range, int Count) {
  // A range that is 0, negative, NaN or infinite, or a Count below 1, gives a step of 1.
  if (!(Range > 0) || !std::isfinite(Range) || Count < 1) return 1;
  const double Raw = Range / Count;
  const double Power = std::pow(10.0, std::floor(std::log10(Raw)));
  const double Fraction = Raw / Power;
  // The raw step rounded up to 1, 2 or 5 times a power of ten: a range of 137 over 5 ticks is
  // 27.4, fraction 2.74, so the step is 50.
  return (Fraction <= 1 ? 1 : Fraction <= 2 ? 2 : Fraction <= 5 ? 5 : 10) * Power;
}

TEquityChart EquityChart(const TSeriesReport& Series, const std::string& Title, int Width, int Height) {
  TEquityChart C;
  C.Title = Title;
  C.Left = MarginLeft;
  C.Top = MarginTop;
  // The plot keeps at least one pixel each way, even when Width or Height is smaller than the
  // margins.
  C.Right = std::max(C.Left + 1, Width - MarginRight);
  C.Bottom = std::max(C.Top + 1, Height - MarginBottom);

  const struct {
    const char* Label;
    std::uint32_t Colour;
    const TStrategyReport& Report;
  } Curves[] = {{"Signal", SignalCurveColour, Series.Signal},
                {"Last move", LastMoveCurveColour, Series.LastMove},
                {"Always Buy", AlwaysBuyCurveColour, Series.AlwaysBuy}};

  // The vertical scale: every curve, its open trades' mark and 0, widened to round steps.
  const auto WithOpen = [](const TStrategyReport& R) -> std::optional<double> {
    if (R.Stats.Open == 0 || R.Equity.empty()) return std::nullopt;
    return R.Equity.back() + R.Stats.OpenPips;
  };
  // Starting at 0 keeps the zero line on the chart even when every curve stays above or below it.
  double Low = 0, High = 0;
  for (const auto& Curve : Curves) {
    for (double E : Curve.Report.Equity) {
      Low = std::min(Low, E);
      High = std::max(High, E);
    }
    if (const std::optional<double> End = WithOpen(Curve.Report)) {
      Low = std::min(Low, *End);
      High = std::max(High, *End);
    }
  }
  // When every curve is flat at 0 the range would be zero; the scale then runs from 0 to 1.
  if (High - Low < 1e-9) High = Low + 1;
  const double YStep = RoundStep(High - Low, TicksWanted);
  // The bounds are widened outward to whole steps: from -37 to 137 with step 50 the scale runs
  // from -50 to 150, with five ticks.
  Low = std::floor(Low / YStep) * YStep;
  High = std::ceil(High / YStep) * YStep;
  const auto YOf = [&](double Pips) { return C.Bottom - (Pips - Low) / (High - Low) * (C.Bottom - C.Top); };
  C.ZeroY = YOf(0);
  const int YSteps = static_cast<int>(std::lround((High - Low) / YStep));
  for (int k = 0; k <= YSteps; ++k) {
    const double Y = Low + k * YStep;
    // A tick within half a step of 0 prints as exactly 0, so a floating residue of the sum never
    // shows as a minus zero.
    C.YTicks.push_back({YOf(Y), FormatFixed(std::fabs(Y) < YStep / 2 ? 0.0 : Y, 0, DecimalsOf(YStep))});
  }

  // The horizontal scale: the bars of the curves, counted from 1.
  const std::size_t Count = Series.Signal.Equity.size();
  // The report's FirstBar is an index from 0; the axis counts bars from 1.
  const int FirstBar = Series.Signal.FirstBar + 1;
  const int LastBar = FirstBar + static_cast<int>(Count == 0 ? 0 : Count - 1);
  const auto XOf = [&](double Bar) {
    return LastBar == FirstBar ? (C.Left + C.Right) / 2
                               : C.Left + (Bar - FirstBar) / (LastBar - FirstBar) * (C.Right - C.Left);
  };
  // The step is at least one bar, so ticks fall only on whole bars.
  const double XStep = std::max(1.0, RoundStep(LastBar - FirstBar, TicksWanted));
  for (double Bar = std::ceil(FirstBar / XStep) * XStep; Bar <= LastBar; Bar += XStep)  // whole numbers: exact
    C.XTicks.push_back({XOf(Bar), FormatFixed(Bar, 0, 0)});

  for (std::size_t i = 0; i < std::size(Curves); ++i) {
    TEquityLine Line;
    Line.Label = Curves[i].Label;
    Line.Colour = Curves[i].Colour;
    Line.Points = PointsOf(Curves[i].Report.Equity, C.Left, C.Right, YOf);
    // Legend entries sit LegendSpacing pixels apart, 10 pixels above the plot.
    Line.Legend = {C.Left + LegendSpacing * static_cast<double>(i), C.Top - 10};
    // A curve with open trades gets a mark at the right edge, at its last value plus the open
    // trades' pips.
    if (const std::optional<double> End = WithOpen(Curves[i].Report)) Line.OpenEnd = TEquityPoint{C.Right, YOf(*End)};
    C.Lines.push_back(std::move(Line));
  }
  // A negative FirstOpenBar means no signal trade is open; otherwise OpenFrom is the x of that
  // bar.
  if (Series.Signal.Stats.FirstOpenBar >= 0) C.OpenFrom = XOf(Series.Signal.Stats.FirstOpenBar + 1);
  return C;
}

}  // namespace qv
