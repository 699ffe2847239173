// quorvane: the desktop program. A frame window with one calculator window, until the frame
// is closed.
#include <QApplication>
#include <QIcon>

#include "rtl/AppServices.h"
#include "ui/Artwork.h"
#include "ui/MainWindow.h"
#include "ui/QtServices.h"

int main(int argc, char** argv) {
  QApplication Application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvane"));
  QApplication::setApplicationVersion(QStringLiteral("2.14"));
  QIcon Icon;
  for (const qreal Ratio : {1.0, 2.0}) Icon.addPixmap(qv::Picture(qv::TArtPicture::AppIcon, Ratio));
  QApplication::setWindowIcon(Icon);

  qv::TQtServices Services;
  const qv::TServicesGuard Installed(Services);

  qv::TForm1 Form1;
  Form1.show();
  Form1.new1Click();
  return QApplication::exec();
}
