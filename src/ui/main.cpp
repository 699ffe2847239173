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

// Messages Qt gives while the application starts, held until it has started: when no window
// system can be reached Qt ends the program, and then one line of ours says why instead.
struct THeldMessage {
  QtMsgType Type;
  const char* Category;  // Qt's categories are static texts
  QString Text;
};
std::vector<THeldMessage>& HeldMessages() {
  static std::vector<THeldMessage> Messages;
  return Messages;
}

void HoldWhileStarting(QtMsgType Type, const QMessageLogContext& Context, const QString& Text) {
  if (Type != QtFatalMsg) {
    HeldMessages().push_back({Type, Context.category, Text});
    return;
  }
  std::fputs("quorvane: needs a desktop, and no display could be opened (DISPLAY, WAYLAND_DISPLAY); "
             "quorvane-cli gives the same signals without one\n",
             stderr);
  std::_Exit(1);
}

// Hands the held messages to the handler that was there before.
void ReleaseHeldMessages(QtMessageHandler Previous) {
  qInstallMessageHandler(Previous);
  for (const THeldMessage& Message : HeldMessages()) {
    const QMessageLogContext Context(nullptr, 0, nullptr, Message.Category);
    qt_message_output(Message.Type, Context, Message.Text);
  }
  HeldMessages().clear();
}

QString VersionText() { return QString::fromUtf8(qv::ProgramVersion.data(), qsizetype(qv::ProgramVersion.size())); }

void Describe(QCommandLineParser& Parser) {
  // Wrapped by hand: the parser prints the description as it stands, and a terminal has 80 columns.
  Parser.setApplicationDescription(
      QStringLiteral("Buy, Sell and No trade signals from short price series, with stop-loss and\n"
                     "take-profit levels.\n\n"
                     "Each FILE opens in a calculator window of its own, as its Load command would:\n"
                     "a signal data file (.SAV) or a Metatrader CSV, TradeStation XML or DealBook360\n"
                     "TXT export. Without files the program starts with one empty calculator window.\n\n"
                     "Options live in $XDG_CONFIG_HOME/quorvane/SYS (~/.config/quorvane/SYS);\n"
                     "QUORVANE_OPTIONS=FILE names another file."));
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
    if (Argument == "--help-all") {
      // Qt lists the options of a widget program only for one, which needs no display
      // offscreen; the parser prints them and ends the program.
      qputenv("QT_QPA_PLATFORM", "offscreen");
      int Count = 2;
      char* HelpAll[] = {argv[0], argv[i], nullptr};
      const QApplication Application(Count, HelpAll);
      QCommandLineParser Parser;
      Describe(Parser);
      Parser.process(Application);
      return 0;
    }
  }

  const QtMessageHandler Previous = qInstallMessageHandler(HoldWhileStarting);
  QApplication Application(argc, argv);  // takes Qt's own options (-platform, -style, ...)
  ReleaseHeldMessages(Previous);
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
