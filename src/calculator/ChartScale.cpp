#include "calculator/ChartScale.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "calculator/NeuralNetExtend.h"
#include "calculator/SignalSteps.h"
#include "rtl/SysUtils.h"

namespace qv {

namespace {

constexpr int kLabelWidth = 56;    // a level's text, at the left edge where no badge goes
constexpr int kLabelHeight = 11;
constexpr int kBarWidth = 20;      // a bar number, centred under its point
constexpr int kBarSpacing = 20;    // the least room between two bar numbers
constexpr int kLineLabelWidth = 90;
constexpr int kPenReach = 3;       // how far the price line's pen reaches beyond its path
constexpr int kMarkRadius = 4;     // the predicted point's circle
constexpr int kMostLevels = 5;

// A price as the result texts show it; a value that has no such text (not finite) has none.
std::string ShownPrice(double Value, int Decimals) {
  return std::isfinite(Value) ? PriceText(Value, std::clamp(Decimals, 0, 8)) : std::string();
}

// The box of a text one pixel above row Y, or below it where the top edge leaves no room.
TChartRect TextBox(int X, int Y, int W) {
  const int Top = Y - kLabelHeight - 1 >= 0 ? Y - kLabelHeight - 1 : Y + 2;
  return {X, Top, W, kLabelHeight};
}

// Round levels k * Step between Min and Max, with Step 1, 2 or 5 times a power of ten, not
// below one unit of the last decimal, and at most kMostLevels of them.
std::vector<double> RoundLevels(double Min, double Max, int Decimals) {
  std::vector<double> Values;
  const double Range = Max - Min;
  if (!(Range > 0) || !std::isfinite(Range)) return Values;
  const double Unit = std::pow(10.0, -std::clamp(Decimals, 0, 8));
  double Power = std::pow(10.0, std::floor(std::log10(Range / 4)));
  for (int Tries = 0; Tries < 40; ++Tries, Power *= 10) {
    for (const double Factor : {1.0, 2.0, 5.0}) {
      const double Step = std::max(Factor * Power, Unit);
      // A bound far beyond the range of the multiples has no round levels worth showing.
      if (std::abs(Min / Step) > 1e15 || std::abs(Max / Step) > 1e15) return Values;
      const double First = std::ceil(Min / Step - 1e-9);
      const double Last = std::floor(Max / Step + 1e-9);
      if (Last - First + 1 > kMostLevels) continue;
      for (double K = First; K <= Last; ++K) Values.push_back(K * Step);
      return Values;
    }
  }
  return Values;
}

// Whether the line from A to B, drawn with the chart's pen, touches R.
bool Touches(TChartPoint A, TChartPoint B, const TChartRect& R) {
  const int Length = std::max(std::abs(B.X - A.X), std::abs(B.Y - A.Y));
  for (int I = 0; I <= Length; ++I) {
    const double T = Length == 0 ? 0.0 : double(I) / Length;
    const double X = A.X + (B.X - A.X) * T, Y = A.Y + (B.Y - A.Y) * T;
    if (X >= R.X - kPenReach && X <= R.X + R.W + kPenReach && Y >= R.Y - kPenReach &&
        Y <= R.Y + R.H + kPenReach)
      return true;
  }
  return false;
}

// How badly the badge at R covers what the chart shows: a price line, the predicted point or a
// level line counts far more than a text of the scale.
int Cover(const TChartRect& R, const TChartGeometry& Chart, const TChartScale& Scale) {
  int Cost = 0;
  TChartPoint From = Chart.Start;
  if (Chart.Segments.empty() && Touches(From, From, R)) Cost += 1000;
  for (const TChartSegment& Segment : Chart.Segments) {
    if (Touches(From, Segment.To, R)) Cost += 1000;
    From = Segment.To;
  }
  if (Scale.Prediction) {
    const TChartRect Mark{Scale.Prediction->X - kMarkRadius, Scale.Prediction->Y - kMarkRadius,
                          2 * kMarkRadius + 1, 2 * kMarkRadius + 1};
    if (Touches(From, *Scale.Prediction, R) || Mark.Intersects(R)) Cost += 1000;
  }
  for (const TChartLine& Line : Scale.Lines) {
    if (Line.Y >= R.Y - 2 && Line.Y <= R.Y + R.H + 1) Cost += 1000;
    if (Line.Box.Intersects(R)) Cost += 1;
  }
  for (const TChartLevel& Level : Scale.Levels)
    if (Level.Box.Intersects(R)) Cost += 1;
  for (const TBarNumber& Bar : Scale.Bars)
    if (Bar.Box.Intersects(R)) Cost += 1;
  return Cost;
}

// Whether R covers the price line of Chart or its step to the predicted point.
bool CoversLine(const TChartRect& R, const TChartGeometry& Chart, const std::optional<TChartPoint>& Prediction) {
  TChartPoint From = Chart.Start;
  for (const TChartSegment& Segment : Chart.Segments) {
    if (Touches(From, Segment.To, R)) return true;
    From = Segment.To;
  }
  return Prediction && Touches(From, *Prediction, R);
}

// Keeps the labels of the stop-loss and take-profit lines clear of the bar numbers along the
// bottom and of each other, while the lines keep their rows: two labels that would overlap go
// one above the upper line and one below the lower line, or as near to that as the area allows.
void SeparateLineLabels(std::vector<TChartLine>& Lines, int H) {
  const int Floor = H - 10 - kLabelHeight - 1;  // the lowest top of a label above the bar numbers
  for (TChartLine& Line : Lines) Line.Box.Y = std::clamp(Line.Box.Y, 0, std::max(0, Floor));
  if (Lines.size() != 2 || !Lines[0].Box.Intersects(Lines[1].Box)) return;
  TChartLine& Upper = Lines[0].Y <= Lines[1].Y ? Lines[0] : Lines[1];
  TChartLine& Lower = &Upper == &Lines[0] ? Lines[1] : Lines[0];
  Lower.Box.Y = std::clamp(Lower.Y + 2, 0, std::max(0, Floor));
  Upper.Box.Y = std::max(0, std::min(Upper.Y - kLabelHeight - 1, Lower.Box.Y - kLabelHeight - 1));
  if (Upper.Box.Intersects(Lower.Box)) Lower.Box.Y = Upper.Box.Y + kLabelHeight + 1;  // squeezed at the top
}

}  // namespace

bool TChartRect::Intersects(const TChartRect& Other) const {
  return X < Other.X + Other.W && Other.X < X + W && Y < Other.Y + Other.H && Other.Y < Y + H;
}

TChartScale ChartScale(const TVector& V, int W, int H, bool LongTerm, const TChartLevels& Levels,
                       int BadgeW, int BadgeH) {
  TChartScale Scale;
  Scale.Badge = {W - BadgeW, 5, BadgeW, BadgeH};
  const int n = static_cast<int>(V.size());
  if (n == 0) return Scale;
  const TChartYScale Y = ChartYScale(V, H);
  const int Step = ChartStep(n, W, LongTerm);

  // The price scale.
  if (!Y.Flat) {
    double Min = 0, Max = 0;
    FindMinMax(V, Min, Max);
    std::vector<double> Values = RoundLevels(Min, Max, Levels.Decimals);
    if (Values.size() < 2) Values = {Min, Max};
    for (const double Value : Values) {
      std::string Text = ShownPrice(Value, Levels.Decimals);
      // The lowest and highest value may read the same in the window's decimals.
      if (!Scale.Levels.empty() && Scale.Levels.back().Text == Text) continue;
      const int Row = Y.Y(Value);
      Scale.Levels.push_back({Value, Row, std::move(Text), TextBox(2, Row, kLabelWidth)});
    }
  }

  // The bar numbers: every k-th bar from the first, k the least of 1, 2, 5, 10, ... that
  // leaves room between two numbers.
  if (Step > 0) {
    int Every = 1;
    for (const int K : {1, 2, 5, 10, 20, 50}) {
      Every = K;
      if (Step * K >= kBarSpacing) break;
    }
    for (int Bar = 1; Bar <= n - 1; Bar += Every) {
      const int X = Step * (Bar - 1) + 10;
      Scale.Bars.push_back({Bar, X, {X - kBarWidth / 2, H - 10, kBarWidth, 10}});
    }
  }

  if (n >= 2) Scale.Prediction = TChartPoint{Step * (n - 1) + 10, Y.Y(V.back())};

  // Stop loss and take profit; a level outside the area runs along its edge. The label goes
  // to the right edge, or next to the price scale where the right one would cover the line.
  const TChartGeometry Chart = ChartGeometry(V, W, H, LongTerm);
  const auto AddLine = [&](TChartLineKind Kind, const std::optional<double>& Value) {
    if (!Value || !std::isfinite(*Value) || Y.Flat) return;
    TChartLine Line{Kind, *Value, 0, false, Kind == TChartLineKind::StopLoss ? "SL " : "TP ", {}};
    const double Row = H - 10 - (*Value - Y.Min) * (1 / Y.Range) * (H - 20);
    if (Row < 1) {
      Line.Y = 1, Line.Beyond = true;
    } else if (Row > H - 2) {
      Line.Y = H - 2, Line.Beyond = true;
    } else {
      Line.Y = Y.Y(*Value);
    }
    Line.Text += ShownPrice(*Value, Levels.Decimals);
    if (Line.Beyond) Line.Text += Row < 1 ? " \u2191" : " \u2193";
    Line.Box = TextBox(W - 2 - kLineLabelWidth, Line.Y, kLineLabelWidth);
    const TChartRect Left = TextBox(kLabelWidth + 8, Line.Y, kLineLabelWidth);
    if (CoversLine(Line.Box, Chart, Scale.Prediction) && !CoversLine(Left, Chart, Scale.Prediction)) Line.Box = Left;
    Scale.Lines.push_back(std::move(Line));
  };
  AddLine(TChartLineKind::StopLoss, Levels.StopLoss);
  AddLine(TChartLineKind::TakeProfit, Levels.TakeProfit);
  SeparateLineLabels(Scale.Lines, H);

  // The badge: top right as before, unless it covers the chart there.
  const int Right = W - BadgeW, Middle = (W - BadgeW) / 2, Bottom = H - BadgeH - 12;
  const std::array<TChartPoint, 6> Places = {{{Right, 5}, {Middle, 5}, {14, 5}, {Right, Bottom},
                                              {Middle, Bottom}, {14, Bottom}}};
  int Best = -1;
  for (const TChartPoint& Place : Places) {
    const TChartRect R{Place.X, Place.Y, BadgeW, BadgeH};
    const int Cost = Cover(R, Chart, Scale);
    if (Best < 0 || Cost < Best) {
      Best = Cost;
      Scale.Badge = R;
    }
    if (Cost == 0) break;
  }
  return Scale;
}

std::string ChartToolTip(const TVector& V, int W, int H, bool LongTerm, const TChartLevels& Levels,
                         TChartPoint Mouse) {
  const int n = static_cast<int>(V.size());
  if (n < 2) return {};
  const TChartScale Scale = ChartScale(V, W, H, LongTerm, Levels, 0, 0);
  for (const TChartLine& Line : Scale.Lines)
    if (std::abs(Mouse.Y - Line.Y) <= 3)
      return (Line.Kind == TChartLineKind::StopLoss ? "Stop loss: " : "Take profit: ") +
             ShownPrice(Line.Value, Levels.Decimals);
  const int Step = ChartStep(n, W, LongTerm);
  const int Reach = std::max(Step / 2, 3);
  // The column of point i is Step * i + 10; the last one is the prediction.
  const int Nearest = Step > 0 ? static_cast<int>(std::lround(double(Mouse.X - 10) / Step)) : 0;
  if (Nearest < 0 || Nearest > n - 1 || std::abs(Mouse.X - (Step * Nearest + 10)) > Reach) return {};
  const std::string Value = ShownPrice(V[static_cast<std::size_t>(Nearest)], Levels.Decimals);
  if (Nearest == n - 1) return "Predicted: " + Value;
  return "Bar " + IntToStr(Nearest + 1) + " of " + IntToStr(n - 1) + ": " + Value;
}

TChartLevels ChartLevelsOf(const TfrmNeuralNetExtend& Form, bool LongTerm) {
  TChartLevels Levels;
  Levels.Decimals = Form.Decimals;
  const auto Read = [](const TLabelState& Text) -> std::optional<double> {
    double Value = 0;
    if (TryStrToFloat(Text.Caption(), Value)) return Value;
    return std::nullopt;
  };
  Levels.StopLoss = Read(LongTerm ? Form.StopLossLongStaticText : Form.StopLossShortStaticText);
  Levels.TakeProfit = Read(LongTerm ? Form.TakeProfitLongStaticText : Form.TakeProfitShortStaticText);
  return Levels;
}

}  // namespace qv
