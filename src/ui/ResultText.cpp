#include "ui/ResultText.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace qv {

namespace {

constexpr int kPadding = 4;       // between the plate's edge and the text
constexpr int kTightPadding = 2;  // the same for a text that would not fit at its size otherwise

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

QFont FontFitting(QFont Font, const QString& Text, int Width) {
  constexpr int Smallest = 7;
  if (Font.pixelSize() <= 0) Font.setPixelSize(QFontInfo(Font).pixelSize());  // a font sized in points
  while (Font.pixelSize() > Smallest && QFontMetrics(Font).horizontalAdvance(Text) > Width)
    Font.setPixelSize(Font.pixelSize() - 1);
  return Font;
}

int TResultText::Padding() const {
  return QFontMetrics(font()).horizontalAdvance(text()) + 2 * kPadding + 1 <= width() ? kPadding : kTightPadding;
}

QFont TResultText::TextFont() const { return FontFitting(font(), text(), width() - 2 * Padding() - 1); }

QRect TResultText::PlateRect() const {
  if (text().isEmpty()) return {};
  // An italic text leans past its advance: a pixel more on the right.
  const int Width = std::min(width(), QFontMetrics(TextFont()).horizontalAdvance(text()) + 2 * Padding() + 1);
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
  P.setFont(TextFont());
  P.drawText(Plate.adjusted(Padding(), 0, -Padding(), 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace qv
