#include "ui/PictureButton.h"

#include <QPainter>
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
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);  // pictures take no focus, so leaving a field is left alone
  setFixedSize(PictureSize(Which));
}

QSize TPictureButton::sizeHint() const { return PictureSize(FWhich); }

void TPictureButton::paintEvent(QPaintEvent*) {
  QPainter P(this);
  // Pressed, the picture sinks by a pixel; disabled, it fades.
  if (!isEnabled()) P.setOpacity(0.55);
  P.drawPixmap(isDown() ? QPoint(1, 1) : QPoint(0, 0), Picture(FWhich, devicePixelRatioF()));
}

TPictureView::TPictureView(QWidget* Parent) : QWidget(Parent) {}

void TPictureView::SetWhich(std::optional<TArtPicture> Which) {
  if (FWhich == Which) return;
  FWhich = Which;
  if (FWhich) setFixedSize(PictureSize(*FWhich));
  update();
}

void TPictureView::paintEvent(QPaintEvent*) {
  if (!FWhich) return;
  QPainter P(this);
  P.drawPixmap(0, 0, Picture(*FWhich, devicePixelRatioF()));
}

}  // namespace qv
