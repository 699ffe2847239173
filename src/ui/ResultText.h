// A result text of the calculator window (predicted price, probability, consensus): white
// italic on a dark blue plate that fits the text, so it reads on the light blue window.
#pragma once

#include <QColor>
#include <QLabel>

namespace qv {

/// The plate behind the result texts: white on it has a contrast of about 7:1.
inline const QColor ResultPlateColour(22, 84, 176);

/// A QLabel that paints its text white on a rounded plate as wide as the text; an empty text
/// paints nothing.
class TResultText : public QLabel {
  Q_OBJECT

public:
  /// PixelSize is the height of its italic font.
  TResultText(int PixelSize, QWidget* Parent);

  /// The plate of the text shown, in the label's coordinates (empty without a text).
  QRect PlateRect() const;

protected:
  void paintEvent(QPaintEvent* Event) override;
};

}  // namespace qv
