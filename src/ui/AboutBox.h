// The about box: the program's name and version, a short description, a picture and a link
// to the program's web site.
#pragma once

#include <QDialog>

class QEvent;
class QFrame;
class QLabel;
class QPixmap;
class QPushButton;

namespace qv {

/// The picture on the left of the about box, 331 x 403 logical pixels, painted for
/// DevicePixelRatio: a rising candle chart under a small neural network in the program's blues.
QPixmap AboutPicture(qreal DevicePixelRatio);

/// The about box TFrmAbout, caption "Copyrights".
class TFrmAbout : public QDialog {
  Q_OBJECT

public:
  explicit TFrmAbout(QWidget* Parent = nullptr);
  ~TFrmAbout() override;

  void Label4MouseEnter();  // the link turns red
  void Label4MouseLeave();  // the link turns blue again
  void Label4Click();       // asks the shell to open the link's address

  QLabel* Image1 = nullptr;       // the picture on the left
  QLabel* Label1 = nullptr;       // the program's name
  QLabel* Label2 = nullptr;       // the version, "v.2.14"
  QFrame* Panel1 = nullptr;       // the frame around the description
  QLabel* Label3 = nullptr;       // the description
  QLabel* Label5 = nullptr;       // "Web-site:"
  QLabel* Label4 = nullptr;       // the link: the address of the program's site
  QPushButton* Button1 = nullptr;  // "OK", the default button

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void SetLinkColour(const QColor& Colour);
};

}  // namespace qv
