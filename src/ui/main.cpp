// quorvane: the desktop program. A frame window with one calculator window, or one for each
// file named on the command line, until the frame is closed.
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QIcon>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/Version.h"
#include "files/Options.h"
#include "rtl/AppServices.h"
#include "ui/Artwork.h"
#include "ui/MainWindow.h"
#include "ui/QtServices.h"

namespace {

QString VersionText() { return QString::fromUtf8(qv::ProgramVersion.data(), qsizetype(qv::ProgramVersion.size())); }

void Describe(QCommandLineParser& Parser) {
  Parser.setApplicationDescription(
      QStringLiteral("Buy, Sell and No trade signals from short price series, with stop-loss and take-profit "
                     "levels.\n\nEach FILE opens in a calculator window of its own, as its Load command would: a "
                     "signal data file (.SAV) or a Metatrader CSV, TradeStation XML or DealBook360 TXT export. "
                     "Without files the program starts with one empty calculator window.\n\nOptions live in "
                     "$XDG_CONFIG_HOME/quorvane/SYS (~/.config/quorvane/SYS); QUORVANE_OPTIONS=FILE names "
                     "another file."));
  Parser.addHelpOption();
  Parser.addVersionOption();
  Parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Files to open."), QStringLiteral("[FILE...]"));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setApplicationName(QStringLiteral("quorvane"));
  QCoreApplication::setApplicationVersion(VersionText());
  // --help and --version answer without a display (the manual page is made from them).
  for (int i = 1; i < argc; ++i) {
    const std::string_view Argument = argv[i];
    if (Argument == "--") break;
    if (Argument == "--version" || Argument == "-v") {
      std::printf("quorvane %s\n", qPrintable(VersionText()));
      return 0;
    }
    if (Argument == "--help" || Argument == "-h") {
      const QCoreApplication Application(argc, argv);
      QCommandLineParser Parser;
      Describe(Parser);
      std::fputs(qPrintable(Parser.helpText()), stdout);
      return 0;
    }
  }

  QApplication Application(argc, argv);  // takes Qt's own options (-platform, -style, ...)
  QApplication::setApplicationName(QStringLiteral("Quorvane"));
  QCommandLineParser Parser;
  Describe(Parser);
  if (!Parser.parse(QApplication::arguments())) {
    std::fprintf(stderr, "quorvane: %s\nRun \"quorvane --help\" for its use.\n", qPrintable(Parser.errorText()));
    return 2;
  }
  QIcon Icon;
  for (const qreal Ratio : {1.0, 2.0}) Icon.addPixmap(qv::Picture(qv::TArtPicture::AppIcon, Ratio));
  QApplication::setWindowIcon(Icon);

  qv::TQtServices Services;
  const qv::TServicesGuard Installed(Services);

  qv::AdoptEarlierOptions();
  qv::TForm1 Form1;
  // The dialogs start in the folder last used, also in the previous run.
  Services.SetLastFolder(QString::fromStdString(Form1.Session().LastFolder));
  Services.OnFolderChosen = [&Form1](const QString& Folder) { Form1.SetLastFolder(Folder.toStdString()); };
  Form1.show();
  std::vector<std::string> Files;
  for (const QString& File : Parser.positionalArguments()) Files.push_back(QFile::encodeName(File).toStdString());
  if (Files.empty())
    Form1.new1Click();
  else
    Form1.OpenFiles(Files);
  return QApplication::exec();
}
