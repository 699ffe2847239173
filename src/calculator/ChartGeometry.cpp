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

int TChartYScale::Y(double v) const {
  return Flat ? H - 10 : H - 10 - static_cast<int>(std::nearbyint((v - Min) * (1 / Range) * (H - 20)));
}

TChartYScale ChartYScale(const TVector& V, int H) {
  TChartYScale Scale;
  Scale.H = H;
  if (V.empty()) return Scale;
  double Max = 0;
  FindMinMax(V, Scale.Min, Max);
  Scale.Range = Max - Scale.Min;
  if (Scale.Range == 0) Scale.Range = 1;
  // A range too wide for a double (-1E308 to 1E308) or too narrow for its inverse (0 to
  // 1E-310) has no scale: it is drawn like an empty range, every point on the bottom line.
  Scale.Flat = !std::isfinite(Scale.Range) || !std::isfinite(1 / Scale.Range);
  return Scale;
}

int ChartStep(int n, int W, bool LongTerm) {
  if (n <= 0) return 0;
  return LongTerm ? ((W - 20) / n) - 1 : (W - 20) / 10;
}

TChartGeometry ChartGeometry(const TVector& V, int W, int H, bool LongTerm) {
  TChartGeometry Chart;
  Chart.Badge = {W - 100, 5};
  const int n = static_cast<int>(V.size());
  if (n == 0) return Chart;
  const int Step = ChartStep(n, W, LongTerm);
  const TChartYScale Scale = ChartYScale(V, H);
  Chart.Start = {10, Scale.Y(V[0])};
  for (int i = 1; i <= n - 2; ++i)
    Chart.Segments.push_back({{Step * i + 10, Scale.Y(V[static_cast<std::size_t>(i)])}, V[static_cast<std::size_t>(i) - 1] > V[static_cast<std::size_t>(i)]});
  return Chart;
}

}  // namespace qv
