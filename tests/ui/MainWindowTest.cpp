// The frame window: start-up, the menu and its shortcuts, New, Open and Save with and without
// calculator windows, the options reaction, help and about, and closing the frame, also in
// the middle of a calculation.
#include "ui/MainWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

#include "UiTest.h"
#include "app/Session.h"
#include "app/Version.h"
#include "files/Options.h"
#include "calculator/NeuralNetExtend.h"
#include "rtl/AppServices.h"
#include "support/ScriptedServices.h"
#include "rtl/Random.h"
#include "ui/AboutBox.h"
#include "ui/CalculatorWindow.h"

using qv::TCalculatorWindow;
using qv::TForm1;

// QtTest calls init before and cleanup after every private test slot, so each test starts with its
// own temporary folder, scripted services, fixed seed and a frame that already holds one
// calculator window.
class MainWindowTest : public QObject {
  Q_OBJECT

private slots:
  void init();
  void cleanup();
  void startsWithOneCalculatorWindow();
  void menuHasItsItemsShortcutsAndPictures();
  void ctrlNTwiceGivesThreeWindowsThatCascade();
  void theWindowMenuListsTheWindowsAndMovesBetweenThem();
  void openWithNoWindowCreatesOneAndAsksForAFile();
  void openActsOnTheActiveWindow();
  void filesGivenToTheProgramOpenEachInItsOwnWindow();
  void saveWithNoWindowDoesNothing();
  void optionsReloadTheActiveWindowOnly();
  void instructionsOpenFromTheMenuAndThePicture();
  void copyrightsShowsNameAndVersion();
  void errorsOfAMenuCommandEndInTheErrorBox();
  void exitAsksAboutEachCalculatedWindowAndCancelStopsIt();
  void closingTheFrameDuringACalculationWaitsForIt();
  void aSmallFrameScrollsToEveryControl();
  void theFrameKeepsItsPlaceOnTheScreen();
  void recentFilesListTheFilesLoadedAndSaved();

private:
  void Press(const QKeySequence& Keys);
  void CloseAllCalculators();
  void Calculate(TCalculatorWindow& Window);

  // Holds the options file and every file a test writes; the next init replaces it, which removes
  // the folder with its files.
  std::unique_ptr<QTemporaryDir> FFolder;
  // Records what the frame asks of its services (dialogs, messages, errors, shell opens) and
  // supplies the answers queued in it, such as Files and Answers.
  std::unique_ptr<qv::TScriptedServices> FScript;
  // Built over FScript and reset before it in cleanup, so it never outlives the services it was
  // given.
  std::unique_ptr<qv::TServicesGuard> FGuard;
  std::unique_ptr<TForm1> FForm;
  // Full path of the "SYS" options file in the temporary folder; SaveOptions writes to it and
  // SessionFileName derives the session file from it, so a frame built again from it sees what an
  // earlier one stored.
  std::string FOptions;
};

// The services guard and the seed are set up before the frame is built, so the frame and its first
// window are created with them already in place.
void MainWindowTest::init() {
  FFolder = std::make_unique<QTemporaryDir>();
  FOptions = QDir(FFolder->path()).absolutePath().toStdString() + "/SYS";
  FScript = std::make_unique<qv::TScriptedServices>();
  FGuard = std::make_unique<qv::TServicesGuard>(*FScript);
  qv::SetRepeatableSeed(23);
  // As the program starts: the frame, then one calculator window.
  FForm = std::make_unique<TForm1>(FOptions);
  FForm->show();
  FForm->new1Click();
  FForm->activateWindow();
  // Press sends keys to the frame, and its shortcuts only fire while it is the active window, so
  // the test stops here if the frame never gets activated.
  QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
}

// Undoes init in reverse order: the frame goes first, while the scripted services it may still
// call during close are alive, then the guard, then the services it was built over.
void MainWindowTest::cleanup() {
  FForm.reset();
  FGuard.reset();
  FScript.reset();
  qv::SetRepeatableSeed(std::nullopt);
}

// The keys go to the frame rather than to a single action, so each one passes through the frame's
// own shortcut handling the way a key press from the user would.
void MainWindowTest::Press(const QKeySequence& Keys) {
  QTest::keySequence(FForm.get(), Keys);
}

// closeAllSubWindows only schedules the deletion of the windows; delivering the pending
// DeferredDelete events deletes them now, so the frame's list is already empty when the check
// runs.
void MainWindowTest::CloseAllCalculators() {
  FForm->MdiArea()->closeAllSubWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(FForm->CalculatorWindows().empty());
}

// Types a distinct value into each of Edit1 to Edit20, then clicks Image12. For example I = 1
// gives 3000 + 37 % 61 = 3037, so "1.3037", and I = 2 gives 3000 + 74 % 61 = 3013, so "1.3013".
// Because 37 and 61 share no factor, the twenty values never repeat.
void MainWindowTest::Calculate(TCalculatorWindow& Window) {
  for (int I = 1; I <= 20; ++I) {
    auto* Edit = Window.findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(I));
    QTest::keyClicks(Edit, QStringLiteral("1.%1").arg(3000 + (I * 37) % 61));
  }
  QTest::mouseClick(Window.findChild<QAbstractButton*>("Image12"), Qt::LeftButton);
}

void MainWindowTest::startsWithOneCalculatorWindow() {
  QCOMPARE(FForm->windowTitle(), QStringLiteral("Quorvane"));
  // 1036 x 765 where the screen has room; on a smaller one, the available area less room for
  // the title bar and the border.
  const QRect Area = FForm->screen()->availableGeometry();
  // For example, an available area of 1280 x 800 gives min(1036, 1268) = 1036 by min(765, 762) =
  // 762, so the height shrinks while the width stays at 1036.
  QCOMPARE(FForm->size(), QSize(std::min(1036, Area.width() - 12), std::min(765, Area.height() - 38)));
  // Grows the frame by 6 on each side and by 32 at the top, so the check also covers the border
  // and title bar and not only the client area.
  QVERIFY(Area.contains(FForm->geometry().adjusted(-6, -32, 6, 6)));
  QCOMPARE(FForm->MdiArea()->subWindowList().size(), 1);
  QMdiSubWindow* Sub = FForm->MdiArea()->subWindowList().first();
  QVERIFY(qobject_cast<TCalculatorWindow*>(Sub->widget()));
  QCOMPARE(Sub->windowTitle(), QStringLiteral("EUR/USD 15 Min"));
  // The calculator window must offer no maximize button.
  QVERIFY(!(Sub->windowFlags() & Qt::WindowMaximizeButtonHint));
  QCOMPARE(FForm->ActiveCalculator(), FForm->CalculatorWindows().front());
}

void MainWindowTest::menuHasItsItemsShortcutsAndPictures() {
  // Each menu as "caption [shortcut] [*]" per item, "-" for a separator, * for a picture.
  const QStringList Expected[] = {
      {"File", "New Ctrl+N *", "Open... Ctrl+O *", "Save... Ctrl+S *", "Backtest... Ctrl+B", "Recent files", "-", "Exit *"},
      {"Options", "Options... Ctrl+P"},
      {"Window", "Tile", "Cascade", "-", "Next Ctrl+Tab", "Previous Ctrl+Shift+Tab", "-", "Watchlist... Ctrl+Shift+W", "-",
       "&1 EUR/USD 15 Min Alt+1"},
      {"Help", "Detailed Instructions...", "-", "Copyrights"},
  };
  const QList<QAction*> Menus = FForm->menuBar()->actions();
  // One expected row per menu-bar entry, so a menu that is added or removed changes the count and
  // fails here before the items are compared.
  QCOMPARE(Menus.size(), qsizetype(std::size(Expected)));
  for (qsizetype M = 0; M < Menus.size(); ++M) {
    QStringList Shown{Menus[M]->text()};
    for (const QAction* Item : Menus[M]->menu()->actions()) {
      if (!Item->isVisible()) continue;  // the entries of windows not open
      if (Item->isSeparator()) {
        Shown << "-";
        continue;
      }
      QStringList Parts{Item->text()};
      if (!Item->shortcut().isEmpty()) Parts << Item->shortcut().toString();
      // A non-null icon counts as a picture and adds "*" after the caption and the shortcut.
      if (!Item->icon().isNull()) Parts << "*";
      Shown << Parts.join(' ');
    }
    QCOMPARE(Shown, Expected[M]);
  }
}

void MainWindowTest::theWindowMenuListsTheWindowsAndMovesBetweenThem() {
  TCalculatorWindow* First = FForm->CalculatorWindows().front();
  TCalculatorWindow* Second = FForm->new1Click();
  TCalculatorWindow* Third = FForm->new1Click();
  // Giving Second a different instrument and a different time frame makes its title "GOLD 1 Day",
  // so its entry can be told apart from the two windows titled "EUR/USD 15 Min".
  Second->Model().Instrument = "GOLD";  // a title that tells the windows apart
  Second->Model().TimeFrameComboBox.SetItemIndex(5);
  const auto Entries = [this] {
    // The frame updates WindowItems when the Window menu is about to show, so the signal is
    // emitted by hand before every read.
    emit FForm->Window1->aboutToShow();
    QStringList Shown;
    for (const QAction* Entry : FForm->WindowItems)
      if (Entry->isVisible()) Shown << Entry->text() + (Entry->isChecked() ? " *" : "");
    return Shown;
  };
  QCOMPARE(Entries(), (QStringList{"&1 EUR/USD 15 Min", "&2 GOLD 1 Day", "&3 EUR/USD 15 Min *"}));
  // An entry, Alt+digit, Ctrl+Tab and Ctrl+Shift+Tab each activate a window.
  FForm->WindowItems[0]->trigger();
  QCOMPARE(FForm->ActiveCalculator(), First);
  QCOMPARE(Entries(), (QStringList{"&1 EUR/USD 15 Min *", "&2 GOLD 1 Day", "&3 EUR/USD 15 Min"}));
  Press(QKeySequence("Alt+2"));
  QCOMPARE(FForm->ActiveCalculator(), Second);
  Press(QKeySequence("Ctrl+Tab"));
  QCOMPARE(FForm->ActiveCalculator(), Third);
  Press(QKeySequence("Ctrl+Shift+Tab"));
  QCOMPARE(FForm->ActiveCalculator(), Second);
  // With only three windows there is nothing for Alt+9 to select, so the active window must stay
  // Second.
  Press(QKeySequence("Alt+9"));  // no ninth window: nothing changes
  QCOMPARE(FForm->ActiveCalculator(), Second);
  // Tile lays the windows side by side without overlapping.
  FForm->Tile1->trigger();
  const QList<QMdiSubWindow*> Subs = FForm->MdiArea()->subWindowList();
  // Compares every pair of sub-windows once, each with the ones after it, so any overlap left by
  // Tile fails the test.
  for (qsizetype A = 0; A < Subs.size(); ++A)
    for (qsizetype B = A + 1; B < Subs.size(); ++B) QVERIFY(!Subs[A]->geometry().intersects(Subs[B]->geometry()));
}

void MainWindowTest::ctrlNTwiceGivesThreeWindowsThatCascade() {
  Press(QKeySequence("Ctrl+N"));
  Press(QKeySequence("Ctrl+N"));
  const auto Windows = FForm->CalculatorWindows();
  QCOMPARE(Windows.size(), std::size_t(3));
  // The window created last by Ctrl+N becomes the active one.
  QCOMPARE(FForm->ActiveCalculator(), Windows.back());
  FForm->Cascade1->trigger();
  // Cascade gives each window its own top-left corner, so collecting the corners in a set and
  // finding three distinct ones shows that no two windows were left at the same place.
  QSet<QPoint> Corners;
  for (QMdiSubWindow* Sub : FForm->MdiArea()->subWindowList()) Corners << Sub->pos();
  QCOMPARE(Corners.size(), 3);
}

void MainWindowTest::openWithNoWindowCreatesOneAndAsksForAFile() {
  CloseAllCalculators();
  Press(QKeySequence("Ctrl+O"));  // the scripted dialog is cancelled
  const auto Windows = FForm->CalculatorWindows();
  QCOMPARE(Windows.size(), std::size_t(1));
  QCOMPARE(FScript->OpenDialogs.size(), std::size_t(1));
  // The open dialog is asked for with the first filter selected.
  QCOMPARE(FScript->OpenDialogs[0].FilterIndex, 1);
  auto* Source = Windows[0]->findChild<QComboBox*>("ComboBox1");
  // With the dialog cancelled nothing is loaded: the new window keeps "Manual" as its source and
  // its plain title.
  QCOMPARE(Source->currentText(), QStringLiteral("Manual"));
  QCOMPARE(Windows[0]->windowTitle(), QStringLiteral("EUR/USD 15 Min"));
}

void MainWindowTest::openActsOnTheActiveWindow() {
  TCalculatorWindow* First = FForm->CalculatorWindows().front();
  TCalculatorWindow* Second = FForm->new1Click();
  // Second was created last and is active, so First is made active here to show that Open works on
  // the active window and not on the newest one.
  FForm->MdiArea()->setActiveSubWindow(
      qobject_cast<QMdiSubWindow*>(First->parentWidget()));
  const QString Deal = QDir(FFolder->path()).filePath("deal.SAV");
  QFile File(Deal);
  QVERIFY(File.open(QIODevice::WriteOnly));
  // A small SAV file with one value and a time frame in its [Main] section is enough for the
  // loading to succeed.
  File.write("[Main]\nVal_1_01=1.1\nTimeFrame=1\n");
  File.close();
  // The scripted open dialog answers with this file.
  FScript->Files.push_back(Deal.toStdString());
  FForm->Open1->trigger();
  // A loaded file adds " - name" to the window title; Second keeps its title unchanged.
  QCOMPARE(First->windowTitle(), QStringLiteral("EUR/USD 15 Min - deal.SAV"));
  QCOMPARE(Second->windowTitle(), QStringLiteral("EUR/USD 15 Min"));
  QCOMPARE(FForm->CalculatorWindows().size(), std::size_t(2));
}

// With no calculator window open, Ctrl+S must do nothing at all: no new window, no save dialog, no
// message and no error.
void MainWindowTest::saveWithNoWindowDoesNothing() {
  CloseAllCalculators();
  Press(QKeySequence("Ctrl+S"));
  QVERIFY(FForm->CalculatorWindows().empty());
  QVERIFY(FScript->SaveDialogs.empty());
  QVERIFY(FScript->Messages.empty());
  QVERIFY(FScript->Errors.empty());
}

void MainWindowTest::optionsReloadTheActiveWindowOnly() {
  TCalculatorWindow* First = FForm->CalculatorWindows().front();
  TCalculatorWindow* Second = FForm->new1Click();  // the active one
  // Second is the active window, so it is the one the menu command reloads.
  Second->findChild<QComboBox*>("TimeFrameComboBox")->setCurrentIndex(3);  // "1 Hour"
  int Shown = 0;
  // What the options dialog would store while it is open.
  FForm->ShowOptionsDialog = [&] {
    ++Shown;
    qv::SaveOptions(1, 11, 12, 2, FOptions);
    qv::SaveOptions(3, 31, 32, 2, FOptions);
  };
  const auto Check = [](const TCalculatorWindow* Window, int StopLoss, int TakeProfit, const char* Decimals) {
    QCOMPARE(Window->findChild<QLineEdit*>("StopLossEdit")->text().toInt(), StopLoss);
    QCOMPARE(Window->findChild<QLineEdit*>("TakeProfitEdit")->text().toInt(), TakeProfit);
    QCOMPARE(Window->findChild<QComboBox*>("DecimalComboBox")->currentText(), QString::fromLatin1(Decimals));
  };
  // From the menu: the active window shows what was stored, the other what it showed.
  Press(QKeySequence("Ctrl+P"));
  Check(Second, 31, 32, "2");
  // First is not active during the menu command, so it still shows what it had before: 30, 30 and
  // four decimals.
  Check(First, 30, 30, "4");
  // From a window's Options picture: that window.
  QTest::mouseClick(First->findChild<QAbstractButton*>("Image10"), Qt::LeftButton);
  Check(First, 11, 12, "2");
  // The dialog was shown once by the menu command and once by the picture.
  QCOMPARE(Shown, 2);
}

void MainWindowTest::instructionsOpenFromTheMenuAndThePicture() {
  const std::string Document = qv::ProgramFolder() + "QuorvaneInstructions.pdf";
  FForm->DetailedInstructions1->trigger();
  QTest::mouseClick(FForm->CalculatorWindows().front()->findChild<QAbstractButton*>("Image11"),
                    Qt::LeftButton);
  // The menu item and Image11 on the calculator window both ask the shell to open the same
  // document in the program folder.
  QCOMPARE(FScript->Opened, (std::vector<std::string>{Document, Document}));
  QVERIFY(FScript->Messages.empty());

  // Without a program for the guide, the user learns where it is.
  FScript->ShellOpens = false;
  FForm->DetailedInstructions1->trigger();
  QCOMPARE(FScript->Messages.size(), std::size_t(1));
  QCOMPARE(FScript->Messages[0].Caption, std::string("Detailed Instructions"));
  const std::string& Text = FScript->Messages[0].Text;
  QVERIFY2(Text.ends_with("\n" + Document), Text.c_str());  // the path on a line of its own
  const bool Exists = QFileInfo::exists(QString::fromStdString(Document));
  // Which opening the text has depends on whether the PDF exists: if it does, no program for it
  // was found; if not, the message starts with "The user guide ".
  QVERIFY2(Text.starts_with(Exists ? "No program to show PDF files was found." : "The user guide "), Text.c_str());
}

void MainWindowTest::copyrightsShowsNameAndVersion() {
  bool Answered = false;
  QString Name, Version;
  // The handler runs on the About box once it is shown, reads both labels and accepts it so that
  // trigger returns; Answered tells whether the box appeared at all.
  qv::test::WhenShown<qv::TFrmAbout>(
      [&](qv::TFrmAbout* Box) {
        Name = Box->Label1->text();
        Version = Box->Label2->text();
        Box->accept();
      },
      &Answered);
  FForm->Copyrights1->trigger();
  QVERIFY(Answered);
  QCOMPARE(Name, QStringLiteral("Quorvane"));
  // The version label is "v." followed by ProgramVersion.
  QCOMPARE(Version, QStringLiteral("v.") + QString::fromUtf8(qv::ProgramVersion.data()));
  QVERIFY(FScript->Messages.empty());
}

void MainWindowTest::filesGivenToTheProgramOpenEachInItsOwnWindow() {
  const QDir Folder(FFolder->path());
  // A signal data file saved by a window, an export of each kind, and a file that is missing.
  TCalculatorWindow* First = FForm->CalculatorWindows().front();
  // Fills Edit1 to Edit10 with "1.3311" to "1.3320", so the window that loads the saved file back
  // must show "1.3320" in Edit10.
  for (int I = 1; I <= 10; ++I) First->Model().Edit(I).SetText("1.33" + std::to_string(10 + I));
  const std::string Saved = Folder.filePath("saved.SAV").toStdString();
  FScript->Files.push_back(Saved);
  QVERIFY(First->Model().SaveButtonClick() == qv::TCommandOutcome::Done);
  // Closing every window first means each window counted after OpenFiles was created by it.
  CloseAllCalculators();
  const auto Write = [&Folder](const char* Name, const char* Text) {
    QFile File(Folder.filePath(QLatin1String(Name)));
    QVERIFY(File.open(QIODevice::WriteOnly));
    File.write(Text);
  };
  std::string Csv;
  // Twelve CSV rows whose sixth field runs from 1.2010 to 1.2021; the checks expect a count of 12
  // and "1.2021", the value of the last row, in Edit10.
  for (int I = 0; I < 12; ++I) Csv += "2026.12.01,10:00,1,1,1,1.20" + std::to_string(10 + I) + ",5\r\n";
  Write("prices.csv", Csv.c_str());
  std::string Txt = "EUR/USD, Daily\nchart data\nDate,Open,High,Low,Close\n";
  // Ten rows after a three-line header, with closes from 1.5510 to 1.5519; Edit10 must hold the
  // last of them.
  for (int I = 0; I < 10; ++I) Txt += "d,1,1,1,1.55" + std::to_string(10 + I) + "\n";
  Write("prices.txt", Txt.c_str());
  const std::string Missing = Folder.filePath("missing.xml").toStdString();

  // Each name gets its own window, in the order given, including the missing file, which is why
  // there are four windows and the TXT export's window is the last.
  FForm->OpenFiles({Saved, Folder.filePath("prices.csv").toStdString(), Missing,
                    Folder.filePath("prices.txt").toStdString()});
  const std::vector<TCalculatorWindow*> Windows = FForm->CalculatorWindows();
  QCOMPARE(Windows.size(), std::size_t(4));
  QCOMPARE(Windows[0]->Model().Edit(10).Text(), std::string("1.3320"));
  QCOMPARE(Windows[0]->Model().Caption(), std::string("Calculate - saved.SAV"));
  QCOMPARE(Windows[1]->Model().Memo5.Count(), 12);
  QCOMPARE(Windows[1]->Model().Edit(10).Text(), std::string("1.2021"));
  QCOMPARE(Windows[1]->Model().ComboBox1.Text(), std::string("From File"));
  std::string Shown;
  for (const std::string& Error : FScript->Errors) Shown += Error + "\n";
  // The missing file only, in its own window.
  QVERIFY2(FScript->Errors.size() == 1 && Shown.find("File not found") != std::string::npos, Shown.c_str());
  QCOMPARE(Windows[3]->Model().Memo5.Count(), 10);
  QCOMPARE(Windows[3]->Model().Edit(10).Text(), std::string("1.5519"));
  // The window opened last ends up active.
  QCOMPARE(FForm->ActiveCalculator(), Windows[3]);
  QVERIFY2(FScript->OpenDialogs.empty(), "no dialog asks for a file already named");
}

void MainWindowTest::errorsOfAMenuCommandEndInTheErrorBox() {
  FScript->Files.push_back(QDir(FFolder->path()).filePath("missing.CSV").toStdString());
  // The scripted dialog chooses a file that does not exist, so the load fails.
  FForm->Open1->trigger();  // the file does not exist
  QCOMPARE(FScript->Errors.size(), std::size_t(1));
  // The failure goes to the error box and the frame stays open.
  QVERIFY(FForm->isVisible());
}

void MainWindowTest::exitAsksAboutEachCalculatedWindowAndCancelStopsIt() {
  // Three windows: the first and the third calculated, the second not.
  TCalculatorWindow* First = FForm->CalculatorWindows().front();
  Calculate(*First);
  FForm->new1Click();
  TCalculatorWindow* Third = FForm->new1Click();
  Calculate(*Third);
  // A QPointer becomes null when its object is deleted, which later shows whether exiting really
  // removed First.
  QPointer<TCalculatorWindow> Watched(First);

  // Cancel on the third window's question: the program stays, with every window.
  FScript->Answers = {qv::TModalResult::No, qv::TModalResult::Cancel};
  FForm->Exit1->trigger();
  QVERIFY(FForm->isVisible());
  QCOMPARE(FScript->Messages.size(), std::size_t(2));
  // Each question names its window.
  QCOMPARE(FScript->Messages[0].Text, std::string("Do you want to save the data of \"") +
                                          First->windowTitle().toStdString() + "\"?");
  QCOMPARE(FScript->Messages[1].Text, std::string("Do you want to save the data of \"") +
                                          Third->windowTitle().toStdString() + "\"?");
  QCOMPARE(FScript->Messages[1].Buttons, qv::TMsgDlgButtons::YesNoCancel);
  QCOMPARE(FForm->CalculatorWindows().size(), std::size_t(3));
  QCOMPARE(FForm->ActiveCalculator(), Third);  // the window asking is in front

  // Yes whose save dialog is cancelled keeps the first window, and the program.
  FScript->Answers = {qv::TModalResult::Yes};
  // The Yes answer leads to a save dialog, and the nullopt answer cancels it; exit stops at First,
  // so only one more question is asked.
  FScript->Files.push_back(std::nullopt);
  FForm->Exit1->trigger();
  QVERIFY(FForm->isVisible());
  QCOMPARE(FScript->Messages.size(), std::size_t(3));

  // Yes saves the first, No leaves the third: then it ends.
  FScript->Answers = {qv::TModalResult::Yes, qv::TModalResult::No};
  const std::string Saved = QDir(FFolder->path()).filePath("first.SAV").toStdString();
  FScript->Files.push_back(Saved);
  FForm->Exit1->trigger();
  QVERIFY(!FForm->isVisible());
  QCOMPARE(FScript->Messages.size(), std::size_t(5));
  QCOMPARE(FScript->SaveDialogs.size(), std::size_t(2));
  QVERIFY(QFileInfo::exists(QString::fromStdString(Saved)));
  // Exiting deleted the calculator window.
  QVERIFY(Watched.isNull());
}

void MainWindowTest::closingTheFrameDuringACalculationWaitsForIt() {
  TCalculatorWindow* Window = FForm->CalculatorWindows().front();
  QPointer<TCalculatorWindow> Watched(Window);
  auto* Sub = qobject_cast<QMdiSubWindow*>(Window->parentWidget());
  std::optional<bool> SubClosed, Closed;
  QString WindowStatus;
  // This is called on each message processing during the calculation: on the 1000th call it tries
  // to close the window and reads the status bar, on the 3000th it tries to close the frame. If
  // the calculation processes messages fewer times, the optionals stay empty and the comparisons
  // below fail.
  FScript->OnProcessMessages = [&] {
    if (FScript->ProcessMessagesCalls == 1000) {
      SubClosed = Sub->close();
      WindowStatus = FForm->statusBar()->currentMessage();
    }
    if (FScript->ProcessMessagesCalls == 3000) Closed = FForm->close();
  };
  Calculate(*Window);
  // close returns false when the close event is ignored, so false means the window refused to
  // close while it calculated.
  QCOMPARE(SubClosed, std::optional<bool>(false));  // the window itself is refused
  QVERIFY2(WindowStatus.startsWith(QStringLiteral("The window stays open while it calculates")), qPrintable(WindowStatus));
  QCOMPARE(Closed, std::optional<bool>(false));     // the frame waits
  // The run finished whole; the window was still there for it.
  QVERIFY(!Window->Model().NotCalculated);
  QVERIFY(!Watched.isNull());
  // A caption in Label1 shows that the calculation ran to its end.
  QVERIFY(!Window->Model().Label1.Caption().empty());
  // The status bar said why the frame stays.
  QVERIFY2(FForm->statusBar()->currentMessage().startsWith(QStringLiteral("Quorvane closes when")),
           qPrintable(FForm->statusBar()->currentMessage()));
  // Then the frame closes by itself, after the calculated window's question (No).
  QTRY_VERIFY(!FForm->isVisible());
  QVERIFY(Watched.isNull());
  // The only message is the save question of the one calculated window.
  QCOMPARE(FScript->Messages.size(), std::size_t(1));
}

QV_UI_TEST(MainWindowTest);
void MainWindowTest::aSmallFrameScrollsToEveryControl() {
  // At 800 by 560 the frame is smaller than the calculator window, so the MDI area has to show
  // both scroll bars.
  FForm->resize(800, 560);
  QMdiArea* Area = FForm->MdiArea();
  TCalculatorWindow* Window = FForm->CalculatorWindows().front();
  QTRY_VERIFY(Area->horizontalScrollBar()->isVisible() && Area->verticalScrollBar()->isVisible());
  // Maps the control's top-left corner into viewport coordinates and reports whether its whole
  // rectangle lies inside the viewport, so a control that is only partly visible counts as out of
  // view.
  const auto InView = [&](const char* Name) {
    const auto* Control = Window->findChild<QWidget*>(Name);
    const QRect Shown(Control->mapTo(Area->viewport(), QPoint(0, 0)), Control->size());
    return Area->viewport()->rect().contains(Shown);
  };
  // The long-term probability and Calculate lie beyond the frame until it is scrolled.
  QVERIFY(!InView("Label2"));
  // Scrolling to the bottom right brings Label2 and PaintBox2 into view; scrolling back to the top
  // left shows Image12 and Edit1.
  Area->horizontalScrollBar()->setValue(Area->horizontalScrollBar()->maximum());
  Area->verticalScrollBar()->setValue(Area->verticalScrollBar()->maximum());
  QVERIFY(InView("Label2"));
  QVERIFY(InView("PaintBox2"));
  Area->verticalScrollBar()->setValue(Area->verticalScrollBar()->minimum());
  Area->horizontalScrollBar()->setValue(Area->horizontalScrollBar()->minimum());
  QVERIFY(InView("Image12"));
  QVERIFY(InView("Edit1"));
}

void MainWindowTest::theFrameKeepsItsPlaceOnTheScreen() {
  const QRect Area = FForm->screen()->availableGeometry();
  // A place inside the available area, 40 and 50 in from its corner and half its size.
  const QRect Place(Area.left() + 40, Area.top() + 50, Area.width() / 2, Area.height() / 2);
  FForm->setGeometry(Place);
  // Closing stores the place, and a new frame built from the same options path has to come back
  // with exactly that geometry.
  FForm->close();
  FForm = std::make_unique<TForm1>(FOptions);
  QCOMPARE(FForm->geometry(), Place);

  // A place off the screen, or larger than it, as a hand edit or another screen left it: the
  // frame comes back onto the screen with its title bar.
  const std::string Session = qv::SessionFileName(FOptions);
  const struct {
    const char* Name;
    QRect Saved;
  } Rows[] = {
      {"above and left of the screen", QRect(-900, -700, 500, 400)},
      {"beyond a screen no longer there", QRect(Area.right() + 2000, 10, 500, 400)},
      {"larger than the screen", QRect(0, 0, Area.width() * 3, Area.height() * 3)},
  };
  for (const auto& Row : Rows) {
    qv::TSession Saved;
    // Each row writes only the frame rectangle into a session file, and a new frame reads it back.
    Saved.Frame = qv::TScreenRect{Row.Saved.left(), Row.Saved.top(), Row.Saved.width(), Row.Saved.height()};
    qv::SaveSession(Saved, Session);
    FForm = std::make_unique<TForm1>(FOptions);
    const QRect Frame = FForm->geometry();
    // Whatever was saved, the frame and its title bar and border, using the same 6 and 32 margins
    // as at start-up, end up inside the available area.
    QVERIFY2(Area.contains(Frame.adjusted(-6, -32, 6, 6)), Row.Name);
    // The size is only kept when it fits the screen width; the row three times the screen's size
    // is made smaller, so its size is not compared.
    if (Row.Saved.width() < Area.width()) QCOMPARE(Frame.size(), Row.Saved.size());
  }

  // A frame closed maximized opens maximized, over the place it had before.
  FForm->show();
  // The frame is shown before it is maximized so that closing it stores the maximized state in the
  // session file.
  FForm->showMaximized();
  FForm->close();
  QVERIFY(qv::LoadSession(Session).Maximized);
  FForm = std::make_unique<TForm1>(FOptions);
  QVERIFY(FForm->windowState() & Qt::WindowMaximized);
}

void MainWindowTest::recentFilesListTheFilesLoadedAndSaved() {
  const QDir Folder(FFolder->path());
  // Reads the full paths kept in the data of the Recent files actions, newest first.
  const auto Shown = [this] {
    QStringList Files;
    for (QAction* Item : FForm->RecentFiles1->actions()) Files << Item->data().toString();
    return Files;
  };
  QVERIFY(!FForm->RecentFiles1->isEnabled());  // nothing used yet

  // Saved, then loaded from the command line and by the Open command.
  TCalculatorWindow* First = FForm->CalculatorWindows().front();
  for (int I = 1; I <= 10; ++I) First->Model().Edit(I).SetText("1.33" + std::to_string(10 + I));
  const QString Saved = Folder.filePath("saved.SAV");
  FScript->Files.push_back(Saved.toStdString());
  FForm->Save1->trigger();
  QCOMPARE(Shown(), QStringList{Saved});
  const QString Export = QStringLiteral(QUORVANE_EXAMPLES_DIR "/EURUSD-M15.csv");
  // The export is passed as a relative path, yet the list holds its absolute path.
  FForm->OpenFiles({QDir::current().relativeFilePath(Export).toStdString()});  // listed by its full name
  FScript->Files.push_back(Saved.toStdString());
  // Opening Saved again moves it to the front instead of listing it a second time, which gives
  // Saved, Export.
  FForm->Open1->trigger();
  QCOMPARE(Shown(), (QStringList{Saved, Export}));
  // Each entry's text starts with an accelerator number and the file name.
  QVERIFY(FForm->RecentFiles1->actions().front()->text().startsWith(QStringLiteral("&1 saved.SAV")));
  // Choosing "From File" loads through the same command.
  const QString Hourly = QStringLiteral(QUORVANE_EXAMPLES_DIR "/EURUSD-H4.xml");
  FScript->Files.push_back(Hourly.toStdString());
  // Choosing index 1, "From File", in a new window's source box runs the open dialog, which
  // answers with Hourly, so Hourly goes to the front of the list.
  FForm->new1Click()->findChild<QComboBox*>("ComboBox1")->setCurrentIndex(1);
  QCOMPARE(Shown(), (QStringList{Hourly, Saved, Export}));

  // A missing file shows its error, leaves the list and the list still works.
  const QString Missing = Folder.filePath("gone.csv");
  // Puts a file that does not exist at the front so that the first entry fails.
  FForm->AddRecentFile(Missing.toStdString());
  const std::size_t Windows = FForm->CalculatorWindows().size();
  FForm->RecentFiles1->actions().front()->trigger();
  QCOMPARE(FScript->Errors.size(), std::size_t(1));
  QCOMPARE(FScript->Errors.front(), std::string("File not found."));
  QCOMPARE(Shown(), (QStringList{Hourly, Saved, Export}));
  FForm->RecentFiles1->actions().at(2)->trigger();
  // The two triggers together add two windows; the entry at index 2 is Export, which then moves to
  // the front.
  QCOMPARE(FForm->CalculatorWindows().size(), Windows + 2);
  QCOMPARE(FForm->CalculatorWindows().back()->Model().ComboBox1.Text(), std::string("From File"));
  QCOMPARE(Shown(), (QStringList{Export, Hourly, Saved}));

  // The list and the folder of the dialogs outlast the frame.
  FForm->SetLastFolder(Folder.path().toStdString());
  FForm->close();
  FForm = std::make_unique<TForm1>(FOptions);
  QCOMPARE(Shown(), (QStringList{Export, Hourly, Saved}));
  QCOMPARE(FForm->Session().LastFolder, Folder.path().toStdString());
}

#include "MainWindowTest.moc"
