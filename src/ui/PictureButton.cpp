#include "ui/PictureButton.h"

#include <algorithm>

#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <QPixmap>

#include "calculator/Controls.h"

namespace qv {

std::optional<TArtPicture> ArtOf(TPicture Picture, TSignalArt Size) {
  static constexpr TArtPicture Table[3][3] = {
      {TArtPicture::SignalBuy, TArtPicture::SignalSell, TArtPicture::SignalNoTrade},
      {TArtPicture::BadgeBuy, TArtPicture::BadgeSell, TArtPicture::BadgeNoTrade},
      {TArtPicture::MarkBuy, TArtPicture::MarkSell, TArtPicture::MarkNoTrade},
  };
  const auto& Row = Table[static_cast<int>(Size)];
  switch (Picture) {
    case TPicture::Buy: return Row[0];
    case TPicture::Sell: return Row[1];
    case TPicture::NoTrade: return Row[2];
    case TPicture::Empty: break;
  }
  return std::nullopt;
}

TPictureButton::TPictureButton(TArtPicture Which, const QString& Hint, QWidget* Parent)
    : QAbstractButton(Parent), FWhich(Which) {
  setToolTip(Hint);
  setAccessibleName(Hint);
  setCursor(Qt::PointingHandCursor);
  // The keyboard reaches the pictures with Tab; a click takes no focus, so that it leaves the
  // field being edited alone.
  setFocusPolicy(Qt::TabFocus);
  setFixedSize(PictureSize(Which));
}

void TPictureButton::keyPressEvent(QKeyEvent* Event) {
  // Space is the button's own key; Enter clicks too, as on the dialogs' buttons.
  if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && Event->modifiers() == Qt::NoModifier) {
    animateClick();
    return;
  }
  QAbstractButton::keyPressEvent(Event);
}

QSize TPictureButton::sizeHint() const { return PictureSize(FWhich); }

void TPictureButton::paintEvent(QPaintEvent*) {
  QPainter P(this);
  // Pressed, the picture sinks by a pixel; disabled, it fades.
  if (!isEnabled()) P.setOpacity(0.55);
  P.drawPixmap(isDown() ? QPoint(1, 1) : QPoint(0, 0), Picture(FWhich, devicePixelRatioF()));
  if (hasFocus()) {
    // A dark frame with a white dotted one inside: seen on every colour of the artwork,
    // which stays whole within it.
    P.setRenderHint(QPainter::Antialiasing, false);
    P.setBrush(Qt::NoBrush);
    P.setPen(QPen(QColor(10, 40, 110), 2));
    P.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    P.setPen(QPen(Qt::white, 1, Qt::DotLine));
    P.drawRect(rect().adjusted(2, 2, -3, -3));
  }
}

TPictureView::TPictureView(QWidget* Parent, QSize Room) : QWidget(Parent), FRoom(Room) {
  if (FRoom.isValid()) setFixedSize(FRoom);
}

void TPictureView::SetWhich(std::optional<TArtPicture> Which) {
  if (FWhich == Which) return;
  FWhich = Which;
  if (FWhich && !FRoom.isValid()) setFixedSize(PictureSize(*FWhich));
  update();
}

void TPictureView::paintEvent(QPaintEvent*) {
  if (!FWhich) return;
  QPainter P(this);
  const qreal Ratio = devicePixelRatioF();
  const QSize Drawn = PictureSize(*FWhich);
  if (Drawn.width() <= width() && Drawn.height() <= height()) {
    P.drawPixmap(0, 0, Picture(*FWhich, Ratio));
    return;
  }
  // A picture given less room than it is drawn in is drawn twice as fine and scaled down to
  // the room, keeping its shape.
  const QImage Fine = Picture(*FWhich, 2 * Ratio).toImage();
  QPixmap Small = QPixmap::fromImage(Fine.scaled((QSizeF(size()) * Ratio).toSize(), Qt::KeepAspectRatio,
                                                 Qt::SmoothTransformation));
  Small.setDevicePixelRatio(Ratio);
  P.drawPixmap(0, 0, Small);
}

}  // namespace qv
