#include "ui/ChartBox.h"

#include <QColor>
#include <QPainter>
#include <QPen>

#include "calculator/ChartGeometry.h"
#include "calculator/Controls.h"
#include "ui/Artwork.h"
#include "ui/PictureButton.h"

namespace qv {

namespace {

QColor ColourOf(std::uint32_t Rgb) {
  return QColor((Rgb >> 16) & 0xFF, (Rgb >> 8) & 0xFF, Rgb & 0xFF);
}

}  // namespace

TChartBox::TChartBox(const TVector& Series, const TImageState& Badge, bool LongTerm,
                     QWidget* Parent)
    : QWidget(Parent), FSeries(Series), FBadge(Badge), FLongTerm(LongTerm) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TChartBox::paintEvent(QPaintEvent*) {
  const TChartGeometry Chart = ChartGeometry(FSeries, width(), height(), FLongTerm);
  QPainter P(this);
  P.setRenderHint(QPainter::Antialiasing);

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

  // An empty badge (no calculation has set it) draws nothing.
  const std::optional<TArtPicture> Badge = ArtOf(FBadge.Picture(), TSignalArt::Badge);
  if (Badge) {
    P.save();
    P.drawPixmap(Chart.Badge.X, Chart.Badge.Y, Picture(*Badge, devicePixelRatioF()));
    P.restore();
  }
}

}  // namespace qv
