// A result text of the calculator window (predicted price, probability, consensus): white
// italic on a dark blue plate that fits the text, so it reads on the light blue window.
#pragma once

#include <QColor>
#include <QLabel>

namespace qv {

/// The plate behind the result texts: white on it has a contrast of about 7:1.
inline const QColor ResultPlateColour(22, 84, 176);
/// A warning about the results, on the light blue window (a contrast of about 5:1).
inline const QColor NoticeColour(128, 0, 0);

/// A QLabel that paints its text white on a rounded plate as wide as the text; an empty text
/// paints nothing. A text wider than the label is written smaller, never cut.
class TResultText : public QLabel {
  Q_OBJECT

public:
  /// PixelSize is the height of its italic font.
  TResultText(int PixelSize, QWidget* Parent);

  /// The plate of the text shown, in the label's coordinates (empty without a text).
  QRect PlateRect() const;
  /// The font the text is written in: the label's, made smaller as far as the text needs.
  QFont TextFont() const;

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  int Padding() const;  // between the plate's edge and the text: less for a long text
};

/// Font, made smaller step by step (down to 7 pixels) until Text is at most Width wide.
QFont FontFitting(QFont Font, const QString& Text, int Width);

}  // namespace qv
