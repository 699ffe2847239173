// A picture that acts as a button: the calculator window's painted tool buttons and help
// marks, with a hint and the hand cursor.
#pragma once

#include <QAbstractButton>

#include <optional>

#include "ui/Artwork.h"

namespace qv {

enum class TPicture;

/// The three sizes in which the window holds the Buy, Sell and NoTrade pictures.
enum class TSignalArt {
  Signal,  ///< Image1 to Image3: the signal pictures
  Badge,   ///< Image17 to Image19: the chart badges
  Mark,    ///< Image22 to Image24: the signal marks
};

/// The artwork showing a picture state in one of the three sizes; none for an empty picture.
std::optional<TArtPicture> ArtOf(TPicture Picture, TSignalArt Size);

/// Shows one artwork picture at its own size and emits clicked() when pressed, or when Space
/// or Enter is pressed while it has the focus (which Tab gives it); a frame shows the focus.
class TPictureButton : public QAbstractButton {
  Q_OBJECT

public:
  TPictureButton(TArtPicture Which, const QString& Hint, QWidget* Parent);
  TArtPicture Which() const { return FWhich; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

private:
  TArtPicture FWhich;  // the picture shown
};

/// Shows an artwork picture, or nothing, at its own size; not clickable.
class TPictureView : public QWidget {
  Q_OBJECT

public:
  /// Room, when given, is the size it keeps: a larger picture is shown smaller to fit. Without
  /// it the view takes the size of each picture it shows.
  explicit TPictureView(QWidget* Parent, QSize Room = {});
  /// The picture shown; std::nullopt shows nothing.
  std::optional<TArtPicture> Which() const { return FWhich; }
  void SetWhich(std::optional<TArtPicture> Which);

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  std::optional<TArtPicture> FWhich;
  QSize FRoom;
};

}  // namespace qv
