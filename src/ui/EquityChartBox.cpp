/*
 * Paints the equity chart of one backtest series. Each paint asks EquityChart for the layout at
 * the widget's current size, so a resize lays it out again. The layers go back to front: first the
 * band of open trades, then the grid and tick labels, then the axes with the 0-pip line, then each
 * curve with its open-trade step and legend entry, and last the bold title. The widget holds only
 * the series reference and the title; all coordinates come from the computed geometry.
 */
#include "ui/EquityChartBox.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>

#include "backtest/EquityChart.h"

namespace qv {

namespace {

// Unpacks a 0xRRGGBB value, e.g. 0x1E8028 gives (30, 128, 40); the top byte is ignored.
QColor ColourOf(std::uint32_t Rgb) { return QColor((Rgb >> 16) & 0xFF, (Rgb >> 8) & 0xFF, Rgb & 0xFF); }
QString Text(const std::string& S) { return QString::fromStdString(S); }

const QColor kAxis(60, 60, 60);
const QColor kGrid(225, 230, 238);
const QColor kOpenBand(255, 236, 200, 150);  // light amber: trades not closed yet

}  // namespace

// Only a reference to Series is stored, so every paint reads the report as it is at that moment.
TEquityChartBox::TEquityChartBox(const TSeriesReport& Series, std::string Title, QWidget* Parent)
    : QWidget(Parent), FSeries(Series), FTitle(std::move(Title)) {
  // The least that shows its curves: the result window gives it more where the screen has room.
  setMinimumSize(360, 150);
}

void TEquityChartBox::paintEvent(QPaintEvent*) {
  const TEquityChart C = EquityChart(FSeries, FTitle, width(), height());
  QPainter P(this);
  P.setRenderHint(QPainter::Antialiasing);
  P.fillRect(rect(), Qt::white);
  const QRectF Plot(QPointF(C.Left, C.Top), QPointF(C.Right, C.Bottom));
  QFont Small = font();
  Small.setPixelSize(11);
  const QFontMetricsF Metrics(Small);

  // The bars from the signal's first still open trade on, behind everything else.
  if (C.OpenFrom) {
    P.save();
    const QRectF Band(QPointF(*C.OpenFrom, C.Top), QPointF(C.Right, C.Bottom));
    P.fillRect(Band, kOpenBand);
    P.setFont(Small);
    P.setPen(kAxis);
    const QString Label = Text(C.OpenLabel);
    // The label is right-aligned 3 px inside the plot's right edge, but a label wider than the
    // plot starts at Left + 2 instead of running past the left edge.
    P.drawText(QPointF(std::max(C.Left + 2, C.Right - 3 - Metrics.horizontalAdvance(Label)), C.Top + 3 + Metrics.ascent()),
               Label);
    P.restore();
  }

  // Grid and tick labels.
  P.save();
  P.setFont(Small);
  for (const TEquityTick& Tick : C.YTicks) {
    P.setPen(kGrid);
    P.drawLine(QPointF(C.Left, Tick.At), QPointF(C.Right, Tick.At));
    P.setPen(kAxis);
    const QString Label = Text(Tick.Label);
    // Labels end 6 px left of the plot, and half the ascent centres them roughly on their grid
    // line.
    P.drawText(QPointF(C.Left - 6 - Metrics.horizontalAdvance(Label), Tick.At + Metrics.ascent() / 2 - 1), Label);
  }
  for (const TEquityTick& Tick : C.XTicks) {
    P.setPen(kAxis);
    P.drawLine(QPointF(Tick.At, C.Bottom), QPointF(Tick.At, C.Bottom + 4));
    const QString Label = Text(Tick.Label);
    P.drawText(QPointF(Tick.At - Metrics.horizontalAdvance(Label) / 2, C.Bottom + 5 + Metrics.ascent()), Label);
  }
  P.restore();

  // Axes, the line of 0 pips and the axis names.
  P.save();
  P.setPen(QPen(kAxis, 1));
  P.drawRect(Plot);
  P.setPen(QPen(kAxis, 1, Qt::DashLine));
  P.drawLine(QPointF(C.Left, C.ZeroY), QPointF(C.Right, C.ZeroY));
  P.setFont(Small);
  P.setPen(kAxis);
  const QString XName = Text(C.XLabel);
  P.drawText(QPointF((C.Left + C.Right - Metrics.horizontalAdvance(XName)) / 2, height() - 4), XName);
  // Moving the origin to x = 12 at the plot's vertical middle and then rotating by -90° makes the
  // Y name read upwards, centred on the plot; restore undoes both.
  P.translate(12, (C.Top + C.Bottom) / 2);
  P.rotate(-90);
  const QString YName = Text(C.YLabel);
  P.drawText(QPointF(-Metrics.horizontalAdvance(YName) / 2, 0), YName);
  P.restore();

  // The curves, clipped to the plot, and their legend.
  for (const TEquityLine& Line : C.Lines) {
    P.save();
    // The clip is 1 px wider than the plot so that a curve running along the border keeps its full
    // pen width.
    P.setClipRect(Plot.adjusted(-1, -1, 1, 1));
    // The signal curve is drawn thicker than the baselines, matched by its exact label.
    P.setPen(QPen(ColourOf(Line.Colour), Line.Label == "Signal" ? 2.0 : 1.5));
    QPainterPath Path;
    for (std::size_t i = 0; i < Line.Points.size(); ++i) {
      const QPointF At(Line.Points[i].X, Line.Points[i].Y);
      if (i == 0) Path.moveTo(At);
      else Path.lineTo(At);
    }
    P.drawPath(Path);
    P.restore();

    // Open trades: a dashed step to their value at the last close, and a ring there.
    if (Line.OpenEnd && !Line.Points.empty()) {
      P.save();
      const QPointF From(Line.Points.back().X, Line.Points.back().Y), To(Line.OpenEnd->X, Line.OpenEnd->Y);
      P.setPen(QPen(ColourOf(Line.Colour), 1.5, Qt::DashLine));
      P.drawLine(From, To);
      P.setPen(QPen(ColourOf(Line.Colour), 1.5));
      P.setBrush(Qt::white);
      P.drawEllipse(To, 3.5, 3.5);
      P.restore();
    }

    P.save();
    P.setFont(Small);
    P.setPen(QPen(ColourOf(Line.Colour), 2.5));
    // Each legend entry is an 18 px stroke in the line's colour, with its label starting 5 px
    // after the stroke ends.
    P.drawLine(QPointF(Line.Legend.X, Line.Legend.Y), QPointF(Line.Legend.X + 18, Line.Legend.Y));
    P.setPen(kAxis);
    P.drawText(QPointF(Line.Legend.X + 23, Line.Legend.Y + Metrics.ascent() / 2 - 1), Text(Line.Label));
    P.restore();
  }

  P.save();
  QFont Bold = font();
  Bold.setPixelSize(13);
  Bold.setBold(true);
  P.setFont(Bold);
  P.setPen(kAxis);
  P.drawText(QPointF(C.Left, 16), Text(C.Title));
  P.restore();
}

}  // namespace qv
