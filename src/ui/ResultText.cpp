#include "ui/ResultText.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace qv {

namespace {

constexpr int kPadding = 4;  // between the plate's edge and the text

}  // namespace

TResultText::TResultText(int PixelSize, QWidget* Parent) : QLabel(Parent) {
  QFont Font(QStringLiteral("Arial"));
  Font.setStyleHint(QFont::SansSerif);
  Font.setPixelSize(PixelSize);
  Font.setItalic(true);
  setFont(Font);
  setTextFormat(Qt::PlainText);
  QPalette White = palette();
  White.setColor(QPalette::WindowText, Qt::white);
  setPalette(White);
}

QRect TResultText::PlateRect() const {
  if (text().isEmpty()) return {};
  // An italic text leans past its advance: a pixel more on the right.
  const int Width = std::min(width(), QFontMetrics(font()).horizontalAdvance(text()) + 2 * kPadding + 1);
  const int Left = alignment() & Qt::AlignRight ? width() - Width : 0;
  return QRect(Left, 0, Width, height());
}

void TResultText::paintEvent(QPaintEvent*) {
  const QRect Plate = PlateRect();
  if (Plate.isEmpty()) return;
  QPainter P(this);
  P.setRenderHint(QPainter::Antialiasing);
  P.save();
  P.setPen(Qt::NoPen);
  P.setBrush(ResultPlateColour);
  P.drawRoundedRect(QRectF(Plate), 4, 4);
  P.restore();
  P.setPen(palette().color(QPalette::WindowText));
  P.setFont(font());
  P.drawText(Plate.adjusted(kPadding, 0, -kPadding, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace qv
