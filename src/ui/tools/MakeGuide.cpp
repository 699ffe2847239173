// quorvane-guide: turns the user guide's HTML into "QuorvaneInstructions.pdf", without a
// display. Run by the build.
// Usage: quorvane-guide GUIDE.html OUTPUT.pdf
#include <QApplication>
#include <QFile>
#include <QString>

#include <cstdio>

#include "ui/guide/UserGuide.h"

int main(int argc, char** argv) {
  // Set before the QApplication exists, so the tool runs without a display unless the caller picks
  // another platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication Application(argc, argv);
  // Checked after QApplication has taken Qt's own options out of argc and argv, so those do not
  // count as arguments.
  if (argc != 3) {
    std::fprintf(stderr, "Usage: quorvane-guide GUIDE.html OUTPUT.pdf\n");
    return 2;
  }
  QFile Source(QString::fromLocal8Bit(argv[1]));
  if (!Source.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "quorvane-guide: cannot read %s\n", argv[1]);
    return 1;
  }
  const QString Html = QString::fromUtf8(Source.readAll());
  const qv::TUserGuide Guide(Html);
  const QString Output = QString::fromLocal8Bit(argv[2]);
  if (!Guide.WritePdf(Output)) {
    std::fprintf(stderr, "quorvane-guide: cannot write %s\n", argv[2]);
    // WritePdf also fails on an empty file; removing it leaves no partial PDF behind.
    QFile::remove(Output);
    return 1;
  }
  std::printf("%s: %d pages\n", argv[2], Guide.PageCount());
  return 0;
}
