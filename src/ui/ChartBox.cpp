#include "ui/ChartBox.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QPen>
#include <QToolTip>

#include "calculator/ChartGeometry.h"
#include "calculator/ChartScale.h"
#include "calculator/NeuralNetExtend.h"
#include "ui/Artwork.h"
#include "ui/PictureButton.h"

namespace qv {

namespace {

QColor ColourOf(std::uint32_t Rgb) {
  return QColor((Rgb >> 16) & 0xFF, (Rgb >> 8) & 0xFF, Rgb & 0xFF);
}

const QColor kScaleText(78, 96, 124);     // levels and bar numbers, on the white grid
const QColor kScaleTick(150, 170, 198);
const QColor kStopLoss(196, 40, 40);
const QColor kTakeProfit(30, 128, 40);

QFont ScaleFont() {
  QFont Font;
  Font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
  Font.setStyleHint(QFont::SansSerif);
  Font.setPixelSize(9);
  return Font;
}

QRect RectOf(const TChartRect& R) { return QRect(R.X, R.Y, R.W, R.H); }

QString ToQString(const std::string& Text) { return QString::fromUtf8(Text.data(), qsizetype(Text.size())); }

}  // namespace

TChartBox::TChartBox(const TfrmNeuralNetExtend& Form, bool LongTerm, QWidget* Parent)
    : QWidget(Parent), FForm(Form), FLongTerm(LongTerm) {}

QString TChartBox::ToolTipAt(QPoint Pos) const {
  return ToQString(ChartToolTip(FLongTerm ? FForm.SumSignal_2 : FForm.SumSignal, width(), height(), FLongTerm,
                                ChartLevelsOf(FForm, FLongTerm), {Pos.x(), Pos.y()}));
}

bool TChartBox::event(QEvent* Event) {
  if (Event->type() == QEvent::ToolTip) {
    const auto* Help = static_cast<QHelpEvent*>(Event);
    const QString Text = ToolTipAt(Help->pos());
    if (Text.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(Help->globalPos(), Text, this);
    return true;
  }
  return QWidget::event(Event);
}

QRect TChartBox::LevelTextRect(const TChartLevel& Level) const {
  return QFontMetrics(ScaleFont())
      .boundingRect(RectOf(Level.Box), Qt::AlignLeft | Qt::AlignVCenter, ToQString(Level.Text))
      .adjusted(-1, 0, 1, 0);
}

void TChartBox::paintEvent(QPaintEvent*) {
  const TVector& Series = FLongTerm ? FForm.SumSignal_2 : FForm.SumSignal;
  const std::optional<TArtPicture> Badge = ArtOf((FLongTerm ? FForm.Image8 : FForm.Image7).Picture(), TSignalArt::Badge);
  const QSize BadgeSize = Badge ? PictureSize(*Badge) : QSize(0, 0);
  const TChartGeometry Chart = ChartGeometry(Series, width(), height(), FLongTerm);
  const TChartScale Scale = ChartScale(Series, width(), height(), FLongTerm, ChartLevelsOf(FForm, FLongTerm),
                                       BadgeSize.width(), BadgeSize.height());
  QPainter P(this);
  P.setRenderHint(QPainter::Antialiasing);
  P.setFont(ScaleFont());

  // The ticks of the price scale at the left edge and the bar numbers along the bottom.
  P.save();
  P.setPen(QPen(kScaleTick, 1.0));
  for (const TChartLevel& Level : Scale.Levels) P.drawLine(QPointF(0, Level.Y + 0.5), QPointF(5, Level.Y + 0.5));
  P.setPen(kScaleText);
  for (const TBarNumber& Bar : Scale.Bars)
    P.drawText(RectOf(Bar.Box), Qt::AlignHCenter | Qt::AlignBottom, QString::number(Bar.Bar));
  P.restore();

  // Stop loss and take profit, dashed across the chart, labelled where the geometry says.
  for (const TChartLine& Line : Scale.Lines) {
    const QColor Colour = Line.Kind == TChartLineKind::StopLoss ? kStopLoss : kTakeProfit;
    P.save();
    QPen Dashes(Colour, 1.0, Qt::DashLine);
    P.setPen(Dashes);
    P.drawLine(QPointF(0, Line.Y + 0.5), QPointF(width(), Line.Y + 0.5));
    P.setPen(Colour);
    // At the right edge the label ends there; beside the price scale it starts there.
    const Qt::Alignment Side = Line.Box.X + Line.Box.W / 2 > width() / 2 ? Qt::AlignRight : Qt::AlignLeft;
    P.drawText(RectOf(Line.Box), Side | Qt::AlignVCenter, ToQString(Line.Text));
    P.restore();
  }

  P.save();
  QPen Pen(Qt::SolidLine);
  Pen.setWidth(ChartPenWidth);
  Pen.setCapStyle(Qt::RoundCap);
  Pen.setJoinStyle(Qt::RoundJoin);
  QPoint From(Chart.Start.X, Chart.Start.Y);
  for (const TChartSegment& Segment : Chart.Segments) {
    const QPoint To(Segment.To.X, Segment.To.Y);
    Pen.setColor(ColourOf(Segment.Falling ? FallingColour : RisingColour));
    P.setPen(Pen);
    P.drawLine(From, To);
    From = To;
  }
  P.restore();

  // The levels of the price scale over the first bars, each on a plate of the chart's white
  // that lets the line show through faintly, so that neither hides the other.
  P.save();
  for (const TChartLevel& Level : Scale.Levels) {
    P.fillRect(LevelTextRect(Level), QColor(255, 255, 255, 200));
    P.setPen(kScaleText);
    P.drawText(RectOf(Level.Box), Qt::AlignLeft | Qt::AlignVCenter, ToQString(Level.Text));
  }
  P.restore();

  // The predicted price: a dotted step from the last price to a ringed point, in the colour
  // of that move.
  if (Scale.Prediction && Series.size() >= 2) {
    const bool Falling = Series[Series.size() - 2] > Series.back();
    const QColor Colour = ColourOf(Falling ? FallingColour : RisingColour);
    const QPoint To(Scale.Prediction->X, Scale.Prediction->Y);
    P.save();
    P.setPen(QPen(Colour, 1.5, Qt::DotLine, Qt::RoundCap));
    P.drawLine(From, To);
    P.setPen(QPen(Colour, 2.0));
    P.setBrush(Qt::white);
    P.drawEllipse(QPointF(To), 3.5, 3.5);
    P.restore();
  }

  // An empty badge (no calculation has set it) draws nothing.
  if (Badge) {
    P.save();
    P.drawPixmap(Scale.Badge.X, Scale.Badge.Y, Picture(*Badge, P.device()->devicePixelRatioF()));
    P.restore();
  }
}

}  // namespace qv
