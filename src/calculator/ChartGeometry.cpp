#include "calculator/ChartGeometry.h"

#include <cmath>

namespace qv {

void FindMinMax(const TVector& V, double& Min, double& Max) {
  Min = Max = V.empty() ? 0.0 : V.front();
  for (std::size_t i = 1; i < V.size(); ++i) {
    if (V[i] < Min) Min = V[i];
    if (V[i] > Max) Max = V[i];
  }
}

TChartGeometry ChartGeometry(const TVector& V, int W, int H, bool LongTerm) {
  TChartGeometry Chart;
  Chart.Badge = {W - 100, 5};
  const int n = static_cast<int>(V.size());
  if (n == 0) return Chart;
  const int Step = LongTerm ? ((W - 20) / n) - 1 : (W - 20) / 10;
  double Min = 0, Max = 0;
  FindMinMax(V, Min, Max);
  double Range = Max - Min;
  if (Range == 0) Range = 1;
  // A range too wide for a double (-1E308 to 1E308) or too narrow for its inverse (0 to
  // 1E-310) has no scale: it is drawn like an empty range, every point on the bottom line.
  const bool Flat = !std::isfinite(Range) || !std::isfinite(1 / Range);
  // Rounded to the nearest integer, halves to the even neighbour.
  const auto Y = [&](double v) {
    return Flat ? H - 10 : H - 10 - static_cast<int>(std::nearbyint((v - Min) * (1 / Range) * (H - 20)));
  };
  Chart.Start = {10, Y(V[0])};
  for (int i = 1; i <= n - 2; ++i)
    Chart.Segments.push_back({{Step * i + 10, Y(V[static_cast<std::size_t>(i)])}, V[static_cast<std::size_t>(i) - 1] > V[static_cast<std::size_t>(i)]});
  return Chart;
}

}  // namespace qv
