/*
 * Paints the four File menu pictures in code rather than loading image files. Each Paint helper
 * draws one picture on a 16 by 16 logical grid. Paint prepares a transparent, antialiased pixmap
 * at one device pixel ratio and dispatches on the enum. MenuIcon gathers the pixmaps for ratios 1
 * and 2 into one icon.
 */
#include "ui/MenuPictures.h"

#include <QColor>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace qv {

namespace {

// The logical edge of every picture. All drawing coordinates in the Paint helpers lie within 0 to
// kSize.
constexpr int kSize = 16;

// A sheet of paper with its top right corner folded over.
void PaintNew(QPainter& P) {
  QPainterPath Sheet;
  // Outlines sit on half-pixel coordinates so that a 1-pixel pen covers whole pixels at ratio 1
  // instead of blurring across two.
  Sheet.moveTo(3.5, 1.5);
  Sheet.lineTo(9.5, 1.5);
  Sheet.lineTo(13.5, 5.5);
  Sheet.lineTo(13.5, 14.5);
  Sheet.lineTo(3.5, 14.5);
  Sheet.closeSubpath();
  P.setPen(QPen(QColor(70, 90, 120), 1.0));
  P.setBrush(Qt::white);
  P.drawPath(Sheet);
  P.setBrush(QColor(200, 214, 232));
  // The folded corner is drawn over the sheet, so it must come after the sheet's path.
  P.drawPolygon(QPolygonF({{9.5, 1.5}, {9.5, 5.5}, {13.5, 5.5}}));
  P.setPen(QPen(QColor(150, 170, 200), 1.0));
  for (const double Y : {8.5, 10.5, 12.5}) P.drawLine(QPointF(5.5, Y), QPointF(11.5, Y));
}

// An opened yellow folder.
void PaintOpen(QPainter& P) {
  P.setPen(QPen(QColor(150, 110, 20), 1.0));
  P.setBrush(QColor(226, 180, 60));
  P.drawPolygon(QPolygonF({{1.5, 3.5}, {6.5, 3.5}, {7.5, 5.5}, {13.5, 5.5}, {13.5, 13.5},
                           {1.5, 13.5}}));
  QLinearGradient Front(0, 7, 0, 14);
  Front.setColorAt(0, QColor(255, 226, 120));
  Front.setColorAt(1, QColor(240, 190, 60));
  P.setBrush(Front);
  // The front flap is drawn second, over the back of the folder, and its gradient runs from y 7 to
  // 14, the flap's own height.
  P.drawPolygon(QPolygonF({{3.5, 7.5}, {15.5, 7.5}, {13.5, 13.5}, {1.5, 13.5}}));
}

// A blue floppy disk with its label and shutter.
void PaintSave(QPainter& P) {
  P.setPen(QPen(QColor(20, 50, 110), 1.0));
  P.setBrush(QColor(52, 100, 190));
  P.drawPolygon(QPolygonF({{1.5, 1.5}, {12.5, 1.5}, {14.5, 3.5}, {14.5, 14.5}, {1.5, 14.5}}));
  P.setPen(Qt::NoPen);
  P.setBrush(Qt::white);
  P.drawRect(QRectF(4, 2, 8, 5));
  P.setBrush(QColor(190, 200, 215));
  P.drawRect(QRectF(4, 10, 8, 4.5));
  P.setBrush(QColor(52, 100, 190));
  P.drawRect(QRectF(9, 11, 2, 3));
}

// An open door with an arrow leaving through it.
void PaintExit(QPainter& P) {
  P.setPen(QPen(QColor(90, 60, 30), 1.0));
  P.setBrush(QColor(150, 105, 60));
  P.drawRect(QRectF(2.5, 1.5, 7, 13));
  P.setBrush(QColor(255, 230, 150));
  P.drawEllipse(QPointF(8.0, 8.5), 0.8, 0.8);
  P.setPen(QPen(QColor(200, 40, 30), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  P.drawLine(QPointF(8.0, 8.0), QPointF(14.0, 8.0));
  P.drawPolyline(QPolygonF({{11.5, 5.5}, {14.0, 8.0}, {11.5, 10.5}}));
}

// Paints one picture into a new pixmap. The pixmap holds kSize times Ratio device pixels, so ratio
// 2 gives 32 by 32. setDevicePixelRatio keeps the painter working in the 16 by 16 logical grid.
QPixmap Paint(TMenuPicture Which, qreal Ratio) {
  QPixmap Pixmap(QSize(kSize, kSize) * Ratio);
  Pixmap.setDevicePixelRatio(Ratio);
  // A new pixmap's content is undefined, so it is cleared to transparent before painting. Only the
  // drawn shapes then show over the menu.
  Pixmap.fill(Qt::transparent);
  QPainter P(&Pixmap);
  P.setRenderHint(QPainter::Antialiasing);
  switch (Which) {
    case TMenuPicture::New: PaintNew(P); break;
    case TMenuPicture::Open: PaintOpen(P); break;
    case TMenuPicture::Save: PaintSave(P); break;
    case TMenuPicture::Exit: PaintExit(P); break;
  }
  return Pixmap;
}

}  // namespace

QIcon MenuIcon(TMenuPicture Which) {
  QIcon Icon;
  // The icon keeps both sizes and picks the pixmap that matches the screen's ratio when drawn.
  for (const qreal Ratio : {1.0, 2.0}) Icon.addPixmap(Paint(Which, Ratio));
  return Icon;
}

}  // namespace qv
