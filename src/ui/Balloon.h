// Help balloons: a small window with a rounded body and a stem pointing at a help mark, the
// header "Help", the help text and a close button.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class QBitmap;
class QEvent;
class QPaintEvent;
class QPainterPath;
class QTimer;
class QToolButton;

namespace qv {

/// Where a balloon goes on the screen.
struct TBalloonPlacement {
  QRect Geometry;     ///< the balloon window, in global coordinates
  QPoint Tip;         ///< the tip of the stem, in the balloon's own coordinates
  bool Below = true;  ///< the body lies below the tip (the stem stands on its top edge)
  bool Left = true;   ///< the body reaches to the left of the tip
};

/// Places a balloon whose body has the size Body so that its stem points at Anchor: to the
/// left of and below Anchor where Screen has room, otherwise flipped to the right and/or above.
/// A balloon that fits on neither side is pushed onto the screen; its tip then stays on its
/// edge as near to Anchor as the body allows.
TBalloonPlacement PlaceBalloon(QPoint Anchor, QSize Body, const QRect& Screen);

/// The help balloon of one calculator window (JvBalloonHint1). Only one balloon of the
/// program shows at a time: showing one closes the one showing. It also goes when its owner
/// is hidden (closed, or minimised with the frame), since it would point at nothing, on
/// Escape and on a click anywhere else. Where the windowing system cannot show transparent
/// pixels, the window is masked to the balloon's shape.
class TBalloonHint : public QWidget {
  Q_OBJECT

public:
  static constexpr int HelpVisibleTime = 500000;  ///< milliseconds a help balloon stays
  static constexpr int StemHeight = 14;           ///< height of the stem above or below the body
  static constexpr int StemInset = 22;            ///< tip's distance from the body's near side

  /// A hidden balloon belonging to Owner, which destroys it.
  explicit TBalloonHint(QWidget* Owner);
  ~TBalloonHint() override;

  /// Closes the balloon showing, if any, then shows Text under the header "Help" pointing at
  /// the middle of Mark's bottom edge, for VisibleTime milliseconds.
  void ShowBalloon(QWidget* Mark, const QString& Text, int VisibleTime = HelpVisibleTime);
  /// Hides the balloon and stops its timer.
  void CancelHint();

  QString Header() const { return FHeader; }  // "Help"
  QString Text() const { return FText; }      // the text shown, lines split at CR LF
  QPoint Anchor() const { return FAnchor; }   // the global point the stem points at
  QPoint Tip() const { return FPlacement.Tip; }  // the stem's tip in the balloon's coordinates
  const TBalloonPlacement& Placement() const { return FPlacement; }
  QTimer* HideTimer() const { return FTimer; }  // removes the balloon when it runs out
  QToolButton* CloseButton() const { return FCloseButton; }

protected:
  void paintEvent(QPaintEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  QSize BodySize() const;
  QRect BodyRect() const;  // the body within the balloon
  QPainterPath Outline() const;  // the body and its stem, as painted
  QBitmap ShapeMask() const;      // the pixels the balloon covers

  QString FHeader;
  QString FText;
  QPoint FAnchor;
  TBalloonPlacement FPlacement;
  QTimer* FTimer = nullptr;
  QToolButton* FCloseButton = nullptr;
};

/// Image15Click, the click of every help mark: shows the help text of Tag in the balloon of
/// Window, pointing at Mark. The window's balloon is made at its first use and belongs to the
/// window. A Tag without a text shows nothing.
void Image15Click(QWidget& Window, int Tag, QWidget* Mark);

/// The help balloon of Window, or null before its first use.
TBalloonHint* BalloonOf(const QWidget& Window);

}  // namespace qv
