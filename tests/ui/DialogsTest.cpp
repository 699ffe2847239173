// The options dialog and its spin fields, the help balloons, the about box and the user guide.
#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QGuiApplication>
#include <QRegion>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QAbstractTextDocumentLayout>
#include <QTextTable>
#include <QTextLayout>
#include <QTextCursor>
#include <QTextBlock>

#include <algorithm>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>

#include "UiTest.h"
#include "app/HelpTexts.h"
#include "app/Version.h"
#include "files/Options.h"
#include "calculator/NeuralNetExtend.h"
#include "rtl/AppServices.h"
#include "support/ScriptedServices.h"
#include "ui/AboutBox.h"
#include "ui/Balloon.h"
#include "ui/CalculatorWindow.h"
#include "ui/MainWindow.h"
#include "ui/OptionsDialog.h"
#include "ui/SpinEdit.h"
#include "ui/guide/UserGuide.h"

using qv::TBalloonHint;
using qv::TFrmOptions;

namespace {

struct TStored {
  int StopLoss, TakeProfit, Decimals;
};

// Whether Dialog stands in the middle of Frame (within a title bar's height).
bool CentredOver(const QWidget* Dialog, const QWidget* Frame) {
  // Subtracts the two frame-geometry centres, which include window decorations. Two pixels of
  // slack across allow for rounding. Thirty pixels down allow for a title bar. Example: dialog
  // centre (402,415) over frame centre (400,400) gives offset (2,15), which counts as centred.
  const QPoint Offset = Dialog->frameGeometry().center() - Frame->frameGeometry().center();
  return std::abs(Offset.x()) <= 2 && std::abs(Offset.y()) <= 30;
}

}  // namespace

// Each private slot is one QtTest case. The test runner brackets every case with init and cleanup,
// so each case gets a fresh temporary folder, options path and scripted services.
class DialogsTest : public QObject {
  Q_OBJECT

private slots:
  // Builds the per-case state in dependency order: folder, then path, then script, then the guard
  // that is constructed on the script.
  void init();
  // Tears down in reverse construction order.
  void cleanup();

  // Options dialog.
  void opensOnFiveMinWithTheDefaultsAndCreatesNoFile();
  void defaultsOfOneDayThenCancelStoreNothing();
  void applyThenCancelOnAnotherTimeFrameStoresOnlyTheApplied();
  void changingTheTimeFrameDropsUnappliedValues();
  void okStoresTheDecimalsOfEveryTimeFrame();
  void storedDecimalsOutsideTheListShowAndStoreFour();
  void aRefusedWriteIsShownApplyStaysOpenOkCloses();
  void spinTextsApplyAsTheirIntegerOrZero();
  void typedCharactersOutsideTheSetAreRefused();
  void spinFieldsStepByOne();
  void theDialogChangesTheActiveWindowsInstrumentOnly();
  void trainingsPerSignalAreStoredWithinTheirLimitsAndReachEveryWindow();

  // Help balloons.
  void placementFlipsToFitTheScreen();
  void everyMarkShowsItsTextPointingAtIt();
  void theNextMarkReplacesTheBalloon();
  void balloonGoesWhenItsTimeRunsOutOrItIsClosedOrItsWindowHides();
  void balloonGoesOnEscapeOrAClickElsewhere();
  void balloonWindowHasTheBalloonsShape();
  void marksInTheFrameShowTheirWindowsBalloon();

  // About box and guide.
  void aboutBoxLinkColoursAndOpensItsAddress();
  void copyrightsShowsTheAboutBoxModallyAndDestroysIt();
  void guideLaysOutPagesWithTheProgramsPictures();
  void theGuidesWindowPictureShowsACalculation();
  void theGuidesHeadingsStayWithTheirText();
  void instructionsDocumentLiesBesideTheProgram();

private:
  // Reads back the three per-time-frame values that the dialog wrote for time frame Index.
  TStored Stored(int Index) const;
  std::unique_ptr<TFrmOptions> OpenOptions();
  std::unique_ptr<qv::TCalculatorWindow> ShownCalculator();

  // Owns the temporary folder. Deleting it removes the options file and anything else a test wrote
  // there.
  std::unique_ptr<QTemporaryDir> FFolder;
  std::string FOptions;  // the options file of the test, in its own folder
  // Scripted services that record error messages (Errors) and opened addresses (Opened), so tests
  // can inspect them instead of showing real message boxes or browsers.
  std::unique_ptr<qv::TScriptedServices> FScript;
  // Installs FScript for the duration of the case. It must be reset before FScript, since it was
  // built from *FScript.
  std::unique_ptr<qv::TServicesGuard> FGuard;
};

void DialogsTest::init() {
  FFolder = std::make_unique<QTemporaryDir>();
  // An invalid temporary folder would make every options path meaningless, so the case stops here.
  QVERIFY(FFolder->isValid());
  // Only a path: no file is created. This lets opensOnFiveMinWithTheDefaultsAndCreatesNoFile prove
  // that the dialog creates none.
  FOptions = QDir(FFolder->path()).absolutePath().toStdString() + "/SYS";
  FScript = std::make_unique<qv::TScriptedServices>();
  FGuard = std::make_unique<qv::TServicesGuard>(*FScript);
}

void DialogsTest::cleanup() {
  // Guard first, then the script it refers to, then the folder with its files.
  FGuard.reset();
  FScript.reset();
  FFolder.reset();
}

TStored DialogsTest::Stored(int Index) const {
  TStored Values{};
  // LoadOptions fills the three ints by reference from FOptions. Value-initialising Values
  // beforehand means any field it leaves alone reads as 0.
  qv::LoadOptions(Index, Values.StopLoss, Values.TakeProfit, Values.Decimals, FOptions);
  return Values;
}

std::unique_ptr<TFrmOptions> DialogsTest::OpenOptions() {
  // Each dialog works on the test's own options path, never a shared one.
  auto Dialog = std::make_unique<TFrmOptions>(FOptions);
  // Shown so that mouse clicks, key clicks and isVisible checks act on a real window. The
  // unique_ptr destroys it when the test scope ends.
  Dialog->show();
  return Dialog;
}

// A shown calculator window whose help marks run Image15Click, as the frame wires them.
std::unique_ptr<qv::TCalculatorWindow> DialogsTest::ShownCalculator() {
  auto Window = std::make_unique<qv::TCalculatorWindow>(FOptions);
  // The lambda captures the raw pointer, not the unique_ptr. The lambda is stored inside the
  // window it points to, so Raw stays valid for every call the window makes.
  qv::TCalculatorWindow* Raw = Window.get();
  Window->OnHelpMarkClick = [Raw](int Tag, QWidget* Mark) { qv::Image15Click(*Raw, Tag, Mark); };
  Window->show();
  return Window;
}

namespace {

// The middle of Mark's bottom edge on the screen: where its balloon points.
QPoint BottomCentre(const QWidget* Mark) {
  // Uses the full height, so the point is just below the mark's last row. Example: a 16x16 mark
  // whose top-left is at global (100,200) gives (108,216).
  return Mark->mapToGlobal(QPoint(Mark->width() / 2, Mark->height()));
}

// Moves Mark's window so that the middle of Mark's bottom edge lies at At on the screen.
void MoveMarkTo(QWidget* Mark, QPoint At) {
  QWidget* Window = Mark->window();
  // Shifts the whole window by the gap between At and the mark's current point. Example: point at
  // (108,216) and At (640,400) moves the window by (532,184).
  Window->move(Window->pos() + At - BottomCentre(Mark));
}

// The next control of From's dialog that the Tab key reaches (a spin field's own line edit
// belongs to the spin field).
QWidget* NextTabStop(QWidget* From) {
  // Walks the focus chain from From. It skips widgets without Tab focus and widgets that are not
  // direct children of the dialog, such as a spin field's inner line edit.
  QWidget* Next = From->nextInFocusChain();
  while (Next != From &&
         (!(Next->focusPolicy() & Qt::TabFocus) || Next->parentWidget() != From->window()))
    Next = Next->nextInFocusChain();
  // If the chain loops back without finding a stop, From itself is returned.
  return Next;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Options dialog

void DialogsTest::opensOnFiveMinWithTheDefaultsAndCreatesNoFile() {
  const auto Dialog = OpenOptions();
  QCOMPARE(Dialog->windowTitle(), QStringLiteral("Options"));
  // The exact size is compared, so any layout change to the dialog has to update this number.
  QCOMPARE(Dialog->size(), QSize(329, 235));
  QCOMPARE(Dialog->ComboBox2->currentText(), QStringLiteral("5 Min"));
  QCOMPARE(Dialog->SpinEdit1->text(), QStringLiteral("15"));
  QCOMPARE(Dialog->SpinEdit2->text(), QStringLiteral("20"));
  QCOMPARE(Dialog->ComboBox1->currentText(), QStringLiteral("4"));
  QCOMPARE(Dialog->SpinEdit3->text(), QStringLiteral("1"));
  QCOMPARE(Dialog->SpinEdit4->text(), QStringLiteral("200"));
  // Opening and showing the dialog must not write the options file.
  QVERIFY(!QFile::exists(QString::fromStdString(FOptions)));
  // Tab order and buttons as the dialog lays them out.
  const std::array<QWidget*, 10> TabOrder = {
      Dialog->ComboBox2, Dialog->SpinEdit1, Dialog->SpinEdit2, Dialog->ComboBox1, Dialog->SpinEdit3,
      Dialog->SpinEdit4, Dialog->Button3,   Dialog->Button1,   Dialog->Button4,   Dialog->Button2};
  // Each control's next Tab stop must be the following entry. The last entry, Button2, has no
  // successor checked.
  for (std::size_t I = 0; I + 1 < TabOrder.size(); ++I)
    QCOMPARE(NextTabStop(TabOrder[I]), TabOrder[I + 1]);
  // Button1 is the default button, so Return in any field presses it (see
  // typedCharactersOutsideTheSetAreRefused).
  QVERIFY(Dialog->Button1->isDefault());
  const std::array<QPushButton*, 4> Row = {Dialog->Button3, Dialog->Button1, Dialog->Button4,
                                           Dialog->Button2};
  // The four buttons must share one row, each starting past the previous one's right edge.
  // Example: a button at x=10 with width 75 forces the next x to be at least 85.
  for (std::size_t I = 1; I < Row.size(); ++I) {
    QCOMPARE(Row[I]->y(), Row[0]->y());
    QVERIFY(Row[I]->x() > Row[I - 1]->x() + Row[I - 1]->width() - 1);
  }
}

void DialogsTest::defaultsOfOneDayThenCancelStoreNothing() {
  const auto Dialog = OpenOptions();
  // The test moves to another time frame and changes fields before pressing Defaults, so the reset
  // is to that time frame's values, not the first.
  Dialog->ComboBox2->setCurrentIndex(5);
  Dialog->SpinEdit1->SetValue(7);
  Dialog->ComboBox1->setCurrentIndex(0);
  QTest::mouseClick(Dialog->Button3, Qt::LeftButton);
  // Defaults replaced the typed 7 and the chosen decimals index 0 with this time frame's defaults.
  QCOMPARE(Dialog->SpinEdit1->text(), QStringLiteral("80"));
  QCOMPARE(Dialog->SpinEdit2->text(), QStringLiteral("120"));
  QCOMPARE(Dialog->ComboBox1->currentText(), QStringLiteral("4"));
  QTest::mouseClick(Dialog->Button2, Qt::LeftButton);
  QVERIFY(!Dialog->isVisible());
  QCOMPARE(Dialog->result(), int(QDialog::Rejected));
  // Neither Defaults nor Cancel wrote anything.
  QVERIFY(!QFile::exists(QString::fromStdString(FOptions)));
}

void DialogsTest::applyThenCancelOnAnotherTimeFrameStoresOnlyTheApplied() {
  // Cancel, the Esc key and the close box alike.
  const std::array<std::function<void(TFrmOptions&)>, 3> Closers = {
      [](TFrmOptions& D) { QTest::mouseClick(D.Button2, Qt::LeftButton); },
      [](TFrmOptions& D) { QTest::keyClick(&D, Qt::Key_Escape); },
      [](TFrmOptions& D) { D.close(); },
  };
  // Each closing way runs on its own fresh dialog.
  for (std::size_t Way = 0; Way < Closers.size(); ++Way) {
    // Starts from no file, so one way's applied values cannot leak into the next. Removing a
    // missing file is harmless.
    QFile::remove(QString::fromStdString(FOptions));
    const auto Dialog = OpenOptions();
    Dialog->SpinEdit1->SetValue(11);
    Dialog->SpinEdit2->SetValue(22);
    Dialog->ComboBox1->setCurrentIndex(2);
    // Apply stores the current time frame (index 0) and keeps the dialog open.
    QTest::mouseClick(Dialog->Button4, Qt::LeftButton);
    QVERIFY(Dialog->isVisible());
    Dialog->ComboBox2->setCurrentIndex(3);  // "1 Hour"
    // These values on time frame 3 are never applied, so the close must discard them.
    Dialog->SpinEdit1->SetValue(33);
    Dialog->SpinEdit2->SetValue(44);
    Dialog->ComboBox1->setCurrentIndex(0);
    Closers[Way](*Dialog);
    QVERIFY2(!Dialog->isVisible(), qPrintable(QString::number(Way)));
    QCOMPARE(Dialog->result(), int(QDialog::Rejected));
    const TStored First = Stored(0), Second = Stored(3);
    QCOMPARE(First.StopLoss, 11);
    QCOMPARE(First.TakeProfit, 22);
    // Decimals index 2, applied with time frame 0, reads back as 3.
    QCOMPARE(First.Decimals, 3);
    // Time frame 3 still yields its defaults, showing the close wrote nothing for it.
    QCOMPARE(Second.StopLoss, qv::DefaultStopLoss(3));
    QCOMPARE(Second.TakeProfit, qv::DefaultTakeProfit(3));
  }
}

void DialogsTest::changingTheTimeFrameDropsUnappliedValues() {
  // Seeds time frame 2 with its own values and decimals 3 before the dialog opens.
  qv::SaveOptions(2, 41, 51, 3, FOptions);
  const auto Dialog = OpenOptions();
  // The dialog opens on time frame 0 yet already shows the decimals saved with time frame 2.
  QCOMPARE(Dialog->ComboBox1->currentText(), QStringLiteral("3"));
  Dialog->SpinEdit1->SetValue(99);
  Dialog->ComboBox1->setCurrentIndex(0);
  // Switching time frames drops the unapplied 99 and decimals index 0 and loads time frame 2's
  // stored values.
  Dialog->ComboBox2->setCurrentIndex(2);
  QCOMPARE(Dialog->SpinEdit1->text(), QStringLiteral("41"));
  QCOMPARE(Dialog->SpinEdit2->text(), QStringLiteral("51"));
  QCOMPARE(Dialog->ComboBox1->currentText(), QStringLiteral("3"));
  Dialog->ComboBox2->setCurrentIndex(0);
  QCOMPARE(Dialog->SpinEdit1->text(), QStringLiteral("15"));
  // Switching back shows time frame 0's default, and the file reads the same value.
  QCOMPARE(Stored(0).StopLoss, 15);
}

void DialogsTest::okStoresTheDecimalsOfEveryTimeFrame() {
  // Every time frame starts at 4 decimals, so any frame that OK failed to update would still read
  // 4.
  for (int Index = 0; Index < qv::TimeFrameCount; ++Index)
    qv::SaveOptions(Index, qv::DefaultStopLoss(Index), qv::DefaultTakeProfit(Index), 4, FOptions);
  const auto Dialog = OpenOptions();
  Dialog->ComboBox2->setCurrentIndex(4);
  Dialog->ComboBox1->setCurrentIndex(1);  // "2"
  QTest::mouseClick(Dialog->Button1, Qt::LeftButton);
  QVERIFY(!Dialog->isVisible());
  QCOMPARE(Dialog->result(), int(QDialog::Accepted));
  // OK pressed on time frame 4 wrote the chosen decimals to every time frame.
  for (int Index = 0; Index < qv::TimeFrameCount; ++Index) QCOMPARE(Stored(Index).Decimals, 2);
  // No write error was reported through the scripted services.
  QVERIFY(FScript->Errors.empty());
}

void DialogsTest::storedDecimalsOutsideTheListShowAndStoreFour() {
  // Each stored value lies outside the combo's entries.
  for (const int Decimals : {0, 6, -3, 12}) {
    qv::SaveOptions(0, 15, 20, Decimals, FOptions);
    const auto Dialog = OpenOptions();
    // Decimals() still reports the raw stored value, while the combo falls back to its "4" entry.
    QCOMPARE(Dialog->Decimals(), Decimals);
    QCOMPARE(Dialog->ComboBox1->currentText(), QStringLiteral("4"));
    QTest::mouseClick(Dialog->Button4, Qt::LeftButton);
    // Apply stores what the combo shows, 4, replacing the stored value.
    QCOMPARE(Stored(0).Decimals, 4);
  }
  // Five decimals, as brokers quote most pairs, are the list's last entry.
  qv::SaveOptions(0, 15, 20, 5, FOptions);
  const auto Dialog = OpenOptions();
  // The list has five entries.
  QCOMPARE(Dialog->ComboBox1->count(), 5);
  QCOMPARE(Dialog->ComboBox1->currentText(), QStringLiteral("5"));
  QTest::mouseClick(Dialog->Button4, Qt::LeftButton);
  QCOMPARE(Stored(0).Decimals, 5);
}

void DialogsTest::aRefusedWriteIsShownApplyStaysOpenOkCloses() {
  // A folder below a plain file cannot be written, whoever runs the test.
  QFile Blocker(QDir(FFolder->path()).filePath(QStringLiteral("file")));
  // Creates an empty plain file. The options path below names a folder inside it, so the write
  // fails.
  QVERIFY(Blocker.open(QIODevice::WriteOnly));
  Blocker.close();
  TFrmOptions Dialog(QFileInfo(Blocker).absoluteFilePath().toStdString() + "/SYS");
  Dialog.show();
  QTest::mouseClick(Dialog.Button4, Qt::LeftButton);
  QCOMPARE(FScript->Errors.size(), std::size_t(1));
  // rfind(…, 0) == 0 checks only that the message starts with the phrase.
  QVERIFY2(FScript->Errors[0].rfind("Unable to write to", 0) == 0, FScript->Errors[0].c_str());
  // After a failed Apply the dialog stays open.
  QVERIFY(Dialog.isVisible());
  QTest::mouseClick(Dialog.Button1, Qt::LeftButton);
  // OK tries the write again, reports a second error, and still closes as accepted.
  QCOMPARE(FScript->Errors.size(), std::size_t(2));
  QVERIFY(!Dialog.isVisible());
  QCOMPARE(Dialog.result(), int(QDialog::Accepted));
}

void DialogsTest::spinTextsApplyAsTheirIntegerOrZero() {
  // Each row is typed or pasted into each spin field in turn, then applied. The field is read back
  // from time frame 1.
  const struct {
    const char* Text;
    bool Pasted;  // through the clipboard instead of typed
    int Applied;
  } Rows[] = {
      {"1.5", false, 0}, {"abc", true, 0},  {"12x", true, 0}, {"-12", false, -12},
      {"+7", false, 7},  {"030", false, 30}, {"", false, 0},   {"2147483647", false, 2147483647},
  };
  for (const auto& Row : Rows) {
    for (const bool Second : {false, true}) {
      QFile::remove(QString::fromStdString(FOptions));
      const auto Dialog = OpenOptions();
      Dialog->ComboBox2->setCurrentIndex(1);
      qv::TSpinEdit* Field = Second ? Dialog->SpinEdit2 : Dialog->SpinEdit1;
      Field->setFocus();
      Field->selectAll();
      // Select-all then Backspace empties the field before input.
      QTest::keyClick(Field, Qt::Key_Backspace);
      // Rows containing letters are pasted, because typing would refuse them (see
      // typedCharactersOutsideTheSetAreRefused).
      if (Row.Pasted) {
        QGuiApplication::clipboard()->setText(QString::fromLatin1(Row.Text));
        QTest::keyClick(Field, Qt::Key_V, Qt::ControlModifier);
      } else {
        QTest::keyClicks(Field, QString::fromLatin1(Row.Text));
      }
      const QString Where = QStringLiteral("%1 in SpinEdit%2").arg(Row.Text).arg(Second ? 2 : 1);
      // The text must stand exactly as entered; conversion happens only on Apply.
      QVERIFY2(Field->text() == QString::fromLatin1(Row.Text), qPrintable(Where));
      QTest::mouseClick(Dialog->Button4, Qt::LeftButton);
      const TStored Values = Stored(1);
      // Text that is not a whole integer applies as 0 ("1.5", "abc", "12x", "" all give 0). Signs
      // and leading zeros parse ("030" gives 30), and the int maximum is kept.
      QVERIFY2((Second ? Values.TakeProfit : Values.StopLoss) == Row.Applied, qPrintable(Where));
      QVERIFY2((Second ? Values.StopLoss : Values.TakeProfit) == 30, qPrintable(Where));
    }
  }
}

void DialogsTest::typedCharactersOutsideTheSetAreRefused() {
  const struct {
    const char* Typed;
    const char* Shown;
  } Rows[] = {
      {"12a", "12"}, {"-3x4", "-34"}, {"1.5", "1.5"}, {"+ 2", "+2"}, {"7,5", "75"}, {"e9", "9"},
  };
  const auto Dialog = OpenOptions();
  qv::TSpinEdit* Field = Dialog->SpinEdit1;
  Field->setFocus();
  for (const auto& Row : Rows) {
    Field->selectAll();
    QTest::keyClick(Field, Qt::Key_Backspace);
    // Key by key, characters outside the valid set are dropped. Example: "-3x4" shows "-34" and
    // "7,5" shows "75". Dots and signs stay.
    QTest::keyClicks(Field, QString::fromLatin1(Row.Typed));
    QCOMPARE(Field->text(), QString::fromLatin1(Row.Shown));
  }
  // Editing keys still work: Backspace and Delete.
  Field->SetValue(1234);
  QTest::keyClick(Field, Qt::Key_End);
  QTest::keyClick(Field, Qt::Key_Backspace);
  QTest::keyClick(Field, Qt::Key_Home);
  QTest::keyClick(Field, Qt::Key_Delete);
  QCOMPARE(Field->text(), QStringLiteral("23"));
  // Enter is not a character of the field: it presses the default button.
  QTest::keyClick(Field, Qt::Key_Return);
  QCOMPARE(Dialog->result(), int(QDialog::Accepted));
  QCOMPARE(Stored(0).StopLoss, 23);
  // Accepted characters: digits, '+', '-', '.', and the listed control characters.
  for (const QChar Char : QStringLiteral("0123456789+-.\b\x01\x16\x7f"))
    QVERIFY(qv::TSpinEdit::IsValidChar(Char));
  // Refused characters include '\r', space, comma, letters and a non-ASCII letter.
  for (const QChar Char : QStringLiteral("\r ,aZ$x\u00e9"))
    QVERIFY(!qv::TSpinEdit::IsValidChar(Char));
}

void DialogsTest::spinFieldsStepByOne() {
  // Up and Down step the value by one. Text that does not parse counts as 0 ("abc" Up gives 1,
  // "1.5" Down gives -1), and stepping past either int limit leaves the limit unchanged.
  const struct {
    const char* Text;
    Qt::Key Key;
    const char* After;
  } Rows[] = {
      {"41", Qt::Key_Up, "42"},     {"-1", Qt::Key_Down, "-2"},   {"0", Qt::Key_Down, "-1"},
      {"abc", Qt::Key_Up, "1"},     {"1.5", Qt::Key_Down, "-1"},  {"2147483647", Qt::Key_Up, "2147483647"},
      {"-2147483648", Qt::Key_Down, "-2147483648"},
  };
  const auto Dialog = OpenOptions();
  qv::TSpinEdit* Field = Dialog->SpinEdit2;
  Field->setFocus();
  for (const auto& Row : Rows) {
    Field->selectAll();
    QTest::keyClick(Field, Qt::Key_Backspace);
    // Pasted so that letters and dots reach the field despite the key filter.
    QGuiApplication::clipboard()->setText(QString::fromLatin1(Row.Text));
    QTest::keyClick(Field, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(Field, Row.Key);
    QCOMPARE(Field->text(), QString::fromLatin1(Row.After));
  }
}

void DialogsTest::theDialogChangesTheActiveWindowsInstrumentOnly() {
  // One run accepts with OK, the other cancels. Each starts from no options file.
  for (const bool Ok : {true, false}) {
    QFile::remove(QString::fromStdString(FOptions));
    qv::TForm1 Form(FOptions);
    Form.show();
    // Two windows. The one created last is the active window that the dialog edits.
    qv::TCalculatorWindow* Typed = Form.new1Click();  // "15 Min", typed prices
    qv::TCalculatorWindow* Gold = Form.new1Click();   // the active one
    // Loading the GOLD file gives that window an instrument, which the dialog's title and stored
    // values follow.
    QCOMPARE(Gold->Model().LoadFromFile(QUORVANE_EXAMPLES_DIR "/GOLD-M15.csv"), qv::TCommandOutcome::Done);
    bool Answered = false, OverTheFrame = false;
    QString Title, ShownDecimals;
    // Checked once the dialog is closed: a failed check must not leave it open.
    qv::test::WhenShown<TFrmOptions>(
        [&](TFrmOptions* Dialog) {
          // The lambda only records values into locals. All checks run after trigger returns, so a
          // failure cannot leave the modal dialog open.
          OverTheFrame = Dialog->parentWidget() == &Form && CentredOver(Dialog, &Form);
          Title = Dialog->windowTitle();
          Dialog->ComboBox2->setCurrentIndex(1);
          ShownDecimals = Dialog->ComboBox1->currentText();
          Dialog->SpinEdit1->SetValue(500);
          Dialog->SpinEdit2->SetValue(600);
          Dialog->ComboBox1->setCurrentIndex(0);
          QTest::mouseClick(Ok ? Dialog->Button1 : Dialog->Button2, Qt::LeftButton);
        },
        &Answered);
    // Runs the Options command, which shows the modal dialog and returns once it is answered.
    Form.Options2->trigger();
    QVERIFY(Answered);
    QVERIFY(OverTheFrame);
    // No TFrmOptions remains among the frame's children, so the dialog is destroyed after closing.
    QVERIFY(Form.findChildren<TFrmOptions*>().isEmpty());
    QCOMPARE(Title, QStringLiteral("Options - GOLD"));
    QCOMPARE(ShownDecimals, QStringLiteral("2"));  // the decimals gold is quoted in
    // After OK gold has its own settings; typed prices, and the window of them, keep theirs.
    const struct {
      qv::TCalculatorWindow* Window;
      const char *StopLoss, *TakeProfit, *Decimals;
    } Rows[] = {
        {Gold, Ok ? "500" : "30", Ok ? "600" : "30", Ok ? "1" : "2"},
        {Typed, "30", "30", "4"},
    };
    for (const auto& Row : Rows) {
      QCOMPARE(Row.Window->findChild<QLineEdit*>("StopLossEdit")->text(), QString::fromLatin1(Row.StopLoss));
      QCOMPARE(Row.Window->findChild<QLineEdit*>("TakeProfitEdit")->text(), QString::fromLatin1(Row.TakeProfit));
      QCOMPARE(Row.Window->findChild<QComboBox*>("DecimalComboBox")->currentText(), QString::fromLatin1(Row.Decimals));
    }
    // The entry for no instrument on time frame 1 still holds 30 after either answer.
    QCOMPARE(qv::LoadInstrumentOptions("", 1, std::nullopt, FOptions).StopLoss, 30);
  }
}

void DialogsTest::trainingsPerSignalAreStoredWithinTheirLimitsAndReachEveryWindow() {
  {
    const auto Dialog = OpenOptions();
    // 500 exceeds the limit, so Apply stores MaxTrainings and rewrites the field to the stored
    // value.
    Dialog->SpinEdit3->SetValue(500);
    QTest::mouseClick(Dialog->Button4, Qt::LeftButton);
    QCOMPARE(qv::LoadTrainingsPerSignal(FOptions), qv::MaxTrainings);
    QCOMPARE(Dialog->SpinEdit3->text(), QStringLiteral("100"));
    // The trainings field keeps its value across time frames.
    Dialog->ComboBox2->setCurrentIndex(4);  // one value for every time frame
    QCOMPARE(Dialog->SpinEdit3->text(), QStringLiteral("100"));
    // The record's bars likewise: one value, kept within its limits.
    Dialog->SpinEdit4->SetValue(3);
    QTest::mouseClick(Dialog->Button4, Qt::LeftButton);
    QCOMPARE(qv::LoadRecordBars(FOptions), qv::MinRecordBars);
    QCOMPARE(Dialog->SpinEdit4->text(), QStringLiteral("10"));
    // Defaults refills both fields (1 and 200) but writes nothing: the file still holds the
    // clamped values.
    QTest::mouseClick(Dialog->Button3, Qt::LeftButton);  // Defaults: shown, not stored
    QCOMPARE(Dialog->SpinEdit3->text(), QStringLiteral("1"));
    QCOMPARE(Dialog->SpinEdit4->text(), QStringLiteral("200"));
    QCOMPARE(qv::LoadTrainingsPerSignal(FOptions), qv::MaxTrainings);
    QCOMPARE(qv::LoadRecordBars(FOptions), qv::MinRecordBars);
  }
  // A frame built after the file was written: its new windows read the stored trainings count.
  qv::TForm1 Form(FOptions);
  Form.show();
  qv::TCalculatorWindow* First = Form.new1Click();
  qv::TCalculatorWindow* Second = Form.new1Click();
  QCOMPARE(First->Model().TrainingsPerSignal, qv::MaxTrainings);
  bool Answered = false;
  qv::test::WhenShown<TFrmOptions>(
      [&](TFrmOptions* Dialog) {
        Dialog->SpinEdit3->SetValue(7);
        QTest::mouseClick(Dialog->Button1, Qt::LeftButton);
      },
      &Answered);
  Form.Options2->trigger();
  QVERIFY(Answered);
  // OK pushes the new count into every open window, not just the active one.
  QCOMPARE(First->Model().TrainingsPerSignal, 7);
  QCOMPARE(Second->Model().TrainingsPerSignal, 7);
}

// ---------------------------------------------------------------------------------------------
// Help balloons

void DialogsTest::placementFlipsToFitTheScreen() {
  // Pure geometry: PlaceBalloon is tested without any window, on an 800x600 screen and a 200x100
  // body.
  const QRect Screen(0, 0, 800, 600);
  const QSize Body(200, 100);
  const struct {
    QPoint Anchor;
    bool Left, Below;
  } Rows[] = {
      {{400, 300}, true, true},   // room everywhere: left of and below the point
      {{60, 300}, false, true},   // near the left edge: to the right
      {{400, 560}, true, false},  // near the bottom: above
      {{30, 590}, false, false},  // bottom left corner: right and above
      {{770, 10}, true, true},    // near the top right corner: the usual side still fits
  };
  for (const auto& Row : Rows) {
    // The usual placement is left of and below the anchor. Each side flips only when the balloon
    // would leave the screen. Example: anchor (60,300) cannot fit 200 px to the left, so it goes
    // right.
    const qv::TBalloonPlacement Place = qv::PlaceBalloon(Row.Anchor, Body, Screen);
    const QString Where = QStringLiteral("anchor %1,%2").arg(Row.Anchor.x()).arg(Row.Anchor.y());
    QVERIFY2(Place.Left == Row.Left, qPrintable(Where));
    QVERIFY2(Place.Below == Row.Below, qPrintable(Where));
    // Tip is the stem's point relative to the geometry's top-left, so the two add up to the
    // anchor.
    QVERIFY2(Place.Geometry.topLeft() + Place.Tip == Row.Anchor, qPrintable(Where));
    QVERIFY2(Screen.contains(Place.Geometry), qPrintable(Where));
    // The window height includes the stem below or above the body.
    QCOMPARE(Place.Geometry.size(), QSize(Body.width(), Body.height() + TBalloonHint::StemHeight));
    // Below puts the tip on the top row (0); above puts it on the last row (height-1).
    QCOMPARE(Place.Tip.y(), Row.Below ? 0 : Place.Geometry.height() - 1);
  }
  // Wider than the screen: pushed onto it, the tip still on its top edge.
  const qv::TBalloonPlacement Wide = qv::PlaceBalloon({400, 300}, QSize(900, 100), Screen);
  QCOMPARE(Wide.Geometry.left(), 0);
  QVERIFY(Wide.Tip.x() > 0 && Wide.Tip.x() < 900);
}

void DialogsTest::everyMarkShowsItsTextPointingAtIt() {
  const auto Window = ShownCalculator();
  // Image30 and Image31 are hidden until set visible, and each mark must be visible to be clicked.
  Window->Model().Image30.SetVisible(true);
  Window->Model().Image31.SetVisible(true);
  const struct {
    const char* Mark;
    int Tag;
  } Rows[] = {{"Image15", 0}, {"Image16", 1}, {"Image25", 2}, {"Image26", 3}, {"Image27", 4},
              {"Image28", 5}, {"Image29", 6}, {"Image30", 7}, {"Image31", 7}};
  // Moving every mark to the screen centre gives its balloon room on the usual side.
  const QPoint Middle = QGuiApplication::primaryScreen()->availableGeometry().center();
  for (const auto& Row : Rows) {
    auto* Mark = Window->findChild<QAbstractButton*>(QLatin1String(Row.Mark));
    QVERIFY2(Mark && Mark->isVisible(), Row.Mark);
    MoveMarkTo(Mark, Middle);
    QTest::mouseClick(Mark, Qt::LeftButton);
    TBalloonHint* Balloon = qv::BalloonOf(*Window);
    QVERIFY(Balloon && Balloon->isVisible());
    QCOMPARE(Balloon->Header(), QStringLiteral("Help"));
    // The text is HelpTexts at the mark's tag. Image30 and Image31 share tag 7 and so share the
    // text.
    QCOMPARE(Balloon->Text(), QString::fromStdString(qv::HelpTexts[std::size_t(Row.Tag)]));
    QCOMPARE(Balloon->Anchor(), BottomCentre(Mark));
    QCOMPARE(Balloon->geometry().topLeft() + Balloon->Tip(), BottomCentre(Mark));
    // Sized to the text: every line fits inside.
    const QFontMetrics Metrics(Balloon->font());
    // Texts break lines at "\r\n". Every line must be narrower than the balloon, so the width
    // follows the longest line.
    for (const QString& Line : Balloon->Text().split(QStringLiteral("\r\n")))
      QVERIFY(Metrics.horizontalAdvance(Line) < Balloon->width());
  }
  // The decimals text has four lines, the second empty.
  const QStringList Decimals =
      QString::fromStdString(qv::HelpTexts[4]).split(QStringLiteral("\r\n"));
  QCOMPARE(Decimals.size(), 4);
  QVERIFY(Decimals[1].isEmpty());
}

void DialogsTest::theNextMarkReplacesTheBalloon() {
  const auto Window = ShownCalculator();
  const auto Other = ShownCalculator();
  Window->Model().Image30.SetVisible(true);
  Window->Model().Image31.SetVisible(true);
  // Counts every visible balloon window in the program, not just those of one calculator.
  const auto VisibleBalloons = [] {
    int Count = 0;
    for (QWidget* Top : QApplication::topLevelWidgets())
      if (qobject_cast<TBalloonHint*>(Top) && Top->isVisible()) ++Count;
    return Count;
  };
  // Another window's balloon goes too: one balloon in the program at a time.
  auto* Second = Window->findChild<QAbstractButton*>("Image31");
  // Moved to the screen centre so the later tip check is not disturbed by a flip near an edge.
  MoveMarkTo(Second, QGuiApplication::primaryScreen()->availableGeometry().center());
  // Opening Other's balloon first lets the next clicks show that a balloon in another window is
  // replaced too.
  QTest::mouseClick(Other->findChild<QAbstractButton*>("Image27"), Qt::LeftButton);
  QCOMPARE(VisibleBalloons(), 1);
  QTest::mouseClick(Window->findChild<QAbstractButton*>("Image30"), Qt::LeftButton);
  QCOMPARE(VisibleBalloons(), 1);
  QTest::mouseClick(Second, Qt::LeftButton);
  QCOMPARE(VisibleBalloons(), 1);
  TBalloonHint* Balloon = qv::BalloonOf(*Window);
  QVERIFY(Balloon->isVisible());
  QCOMPARE(Balloon->Text(), QString::fromStdString(qv::HelpTexts[7]));
  QCOMPARE(Balloon->geometry().topLeft() + Balloon->Tip(), BottomCentre(Second));
  // Other's balloon object remains but is hidden.
  QVERIFY(!qv::BalloonOf(*Other)->isVisible());
}

void DialogsTest::balloonGoesWhenItsTimeRunsOutOrItIsClosedOrItsWindowHides() {
  const auto Window = ShownCalculator();
  auto* Mark = Window->findChild<QAbstractButton*>("Image15");
  QTest::mouseClick(Mark, Qt::LeftButton);
  TBalloonHint* Balloon = qv::BalloonOf(*Window);
  QVERIFY(Balloon->HideTimer()->isActive());
  QVERIFY(Balloon->HideTimer()->isSingleShot());
  // A help-mark click starts a single-shot hide timer with this interval in milliseconds.
  QCOMPARE(Balloon->HideTimer()->interval(), 500000);

  // A 30 ms time lets the test watch the timer hide the balloon; QTRY polls for up to 2000 ms.
  Balloon->ShowBalloon(Mark, QStringLiteral("short"), 30);
  QVERIFY(Balloon->isVisible());
  QTRY_VERIFY_WITH_TIMEOUT(!Balloon->isVisible(), 2000);

  QTest::mouseClick(Mark, Qt::LeftButton);
  QVERIFY(Balloon->isVisible());
  QTest::mouseClick(Balloon->CloseButton(), Qt::LeftButton);
  QVERIFY(!Balloon->isVisible());
  // Closing also stops the timer, so it cannot fire later on a balloon shown afterwards.
  QVERIFY(!Balloon->HideTimer()->isActive());

  QTest::mouseClick(Mark, Qt::LeftButton);
  Window->hide();  // its window goes: the balloon would point at nothing
  QVERIFY(!Balloon->isVisible());
  QVERIFY(!Balloon->HideTimer()->isActive());
}

void DialogsTest::balloonGoesOnEscapeOrAClickElsewhere() {
  const auto Window = ShownCalculator();
  auto* Mark = Window->findChild<QAbstractButton*>("Image15");
  auto* Field = Window->findChild<QLineEdit*>("Edit3");
  QTest::mouseClick(Mark, Qt::LeftButton);
  TBalloonHint* Balloon = qv::BalloonOf(*Window);
  // The body's centre: a click there must keep the balloon open.
  const QPoint InsideBody = Balloon->rect().center();
  const struct {
    const char* Name;
    std::function<void()> Act;
    bool StaysOpen;
  } Rows[] = {
      {"a letter typed", [&] { QTest::keyClick(Field, Qt::Key_A); }, true},
      {"a click on the balloon", [&] { QTest::mouseClick(Balloon, Qt::LeftButton, {}, InsideBody); }, true},
      {"Escape", [&] { QTest::keyClick(Field, Qt::Key_Escape); }, false},
      // As a keyboard delivers it: through the window system, where the window's own Escape
      // shortcut (Cancel) would take it first.
      {"Escape from the keyboard", [&] {
         Field->setFocus();
         // Sent to the window handle, so it goes through the window system's delivery path rather
         // than straight to the field.
         QTest::keyClick(Window->windowHandle(), Qt::Key_Escape);
       }, false},
      {"a click in a field", [&] { QTest::mouseClick(Field, Qt::LeftButton); }, false},
      {"a click on the window", [&] { QTest::mouseClick(Window.get(), Qt::LeftButton, {}, QPoint(500, 330)); }, false},
  };
  for (const auto& Row : Rows) {
    // Each row first reopens the balloon, so every row is judged on its own.
    QTest::mouseClick(Mark, Qt::LeftButton);
    QVERIFY(Balloon->isVisible());
    Row.Act();
    QVERIFY2(Balloon->isVisible() == Row.StaysOpen, Row.Name);
  }
}

void DialogsTest::balloonWindowHasTheBalloonsShape() {
  // Without a compositor the transparent pixels would turn black: the window is cut to the
  // body and its stem.
  const auto Window = ShownCalculator();
  QTest::mouseClick(Window->findChild<QAbstractButton*>("Image15"), Qt::LeftButton);
  TBalloonHint* Balloon = qv::BalloonOf(*Window);
  // The window mask is its shape. An empty mask would mean no cut at all.
  const QRegion Shape = Balloon->mask();
  QVERIFY(!Shape.isEmpty());
  const qv::TBalloonPlacement& Place = Balloon->Placement();
  const int Stem = TBalloonHint::StemHeight;
  // The body sits below the stem when Below, above it otherwise. Example: height 100 and stem 10
  // with Below gives body rows 10 to 99 and the stem's band at row 5.
  const int BodyTop = Place.Below ? Stem : 0, BodyBottom = Place.Below ? Balloon->height() - 1 : Balloon->height() - 1 - Stem;
  const int Band = Place.Below ? Stem / 2 : Balloon->height() - 1 - Stem / 2;  // the stem's rows
  // Six pixels to the body's outer side of the tip, at the stem's band, must be outside the mask.
  const int AwayFromStem = Place.Left ? 6 : -6;  // the stem leans towards the body's middle
  QVERIFY(Shape.contains(QPoint(Balloon->width() / 2, (BodyTop + BodyBottom) / 2)));
  QVERIFY(Shape.contains(QPoint(Place.Tip.x(), Band)));                 // the stem
  QVERIFY(Shape.contains(QPoint(0, (BodyTop + BodyBottom) / 2)));        // the body's edges
  QVERIFY(Shape.contains(QPoint(Balloon->width() - 1, (BodyTop + BodyBottom) / 2)));
  QVERIFY(!Shape.contains(QPoint(Place.Tip.x() + AwayFromStem, Band)));  // beside the stem
  // All four body corners are cut away by the rounding.
  for (const QPoint Corner : {QPoint(0, BodyTop), QPoint(Balloon->width() - 1, BodyTop), QPoint(0, BodyBottom),
                              QPoint(Balloon->width() - 1, BodyBottom)})
    QVERIFY(!Shape.contains(Corner));  // rounded
}

void DialogsTest::marksInTheFrameShowTheirWindowsBalloon() {
  qv::TForm1 Form(FOptions);
  Form.show();
  qv::TCalculatorWindow* First = Form.new1Click();
  qv::TCalculatorWindow* Second = Form.new1Click();
  // Image27 carries tag 4 and Image29 tag 6, so each window's balloon shows that text.
  QTest::mouseClick(First->findChild<QAbstractButton*>("Image27"), Qt::LeftButton);
  QVERIFY(qv::BalloonOf(*First) && qv::BalloonOf(*First)->isVisible());
  QCOMPARE(qv::BalloonOf(*First)->Text(), QString::fromStdString(qv::HelpTexts[4]));
  QTest::mouseClick(Second->findChild<QAbstractButton*>("Image29"), Qt::LeftButton);
  // A mark in the second window hides the first window's balloon.
  QVERIFY(!qv::BalloonOf(*First)->isVisible());
  QCOMPARE(qv::BalloonOf(*Second)->Text(), QString::fromStdString(qv::HelpTexts[6]));
  // The balloon belongs to its window and goes with it.
  QPointer<TBalloonHint> Balloon(qv::BalloonOf(*Second));
  // Exit closes the frame and its windows, and each window's balloon is destroyed with it.
  Form.Exit1->trigger();
  QVERIFY(Balloon.isNull());
}

// ---------------------------------------------------------------------------------------------
// About box and guide

void DialogsTest::aboutBoxLinkColoursAndOpensItsAddress() {
  qv::TFrmAbout Box;
  Box.show();
  QCOMPARE(Box.windowTitle(), QStringLiteral("Copyrights"));
  QCOMPARE(Box.size(), QSize(536, 404));
  QCOMPARE(Box.palette().color(QPalette::Window), QColor(231, 255, 255));
  // The image height is compared separately from the box size.
  QCOMPARE(Box.Image1->size(), QSize(331, 403));
  QCOMPARE(Box.Label2->text(), QStringLiteral("v.") + QString::fromUtf8(qv::ProgramVersion.data()));
  QVERIFY(Box.Label4->font().underline() && Box.Label4->font().bold());
  QCOMPARE(Box.Label4->cursor().shape(), Qt::PointingHandCursor);
  // The link's colour is read from the label's palette each time, so it reflects hover changes.
  const auto LinkColour = [&] { return Box.Label4->palette().color(QPalette::WindowText); };
  QCOMPARE(LinkColour(), QColor(Qt::blue));

  const QPointF Inside(Box.Label4->width() / 2.0, Box.Label4->height() / 2.0);
  // A synthetic enter event at the label's centre, with local, window and global positions, stands
  // for the mouse arriving. Leaving then restores blue.
  QEnterEvent Enter(Inside, Box.Label4->mapTo(&Box, Inside), Box.Label4->mapToGlobal(Inside));
  QCoreApplication::sendEvent(Box.Label4, &Enter);
  QCOMPARE(LinkColour(), QColor(Qt::red));
  QEvent Leave(QEvent::Leave);
  QCoreApplication::sendEvent(Box.Label4, &Leave);
  QCOMPARE(LinkColour(), QColor(Qt::blue));

  QTest::mouseClick(Box.Label4, Qt::LeftButton);
  // Clicking the label asks the services to open exactly its text, recorded once in Opened.
  QCOMPARE(FScript->Opened, (std::vector<std::string>{Box.Label4->text().toStdString()}));
  QVERIFY(Box.Label4->text().startsWith(QLatin1String("https://")));
  QVERIFY(Box.isVisible());
  // Return presses the default OK button and hides the box.
  QTest::keyClick(&Box, Qt::Key_Return);  // OK is the default button
  QVERIFY(!Box.isVisible());
}

void DialogsTest::copyrightsShowsTheAboutBoxModallyAndDestroysIt() {
  qv::TForm1 Form(FOptions);
  Form.show();
  bool Answered = false, OverTheFrame = false;
  qv::test::WhenShown<qv::TFrmAbout>(
      [&](qv::TFrmAbout* Box) {
        // Recorded inside the lambda and checked after trigger returns, so a failure does not
        // leave the modal box open.
        OverTheFrame = Box->parentWidget() == &Form && Box->isModal() && CentredOver(Box, &Form);
        QTest::mouseClick(Box->Button1, Qt::LeftButton);
      },
      &Answered);
  Form.Copyrights1->trigger();
  QVERIFY(Answered);
  QVERIFY(OverTheFrame);
  // No TFrmAbout remains among the frame's children, so the box is destroyed after closing.
  QVERIFY(Form.findChildren<qv::TFrmAbout*>().isEmpty());
}

void DialogsTest::guideLaysOutPagesWithTheProgramsPictures() {
  QString Html = QStringLiteral("<html><body><h1>Title</h1><p><img src=\"art:badge-buy\" "
                                "width=\"100\" height=\"41\"></p>");
  // 120 paragraphs push the text beyond one page, so PageCount exceeds 1.
  for (int I = 0; I < 120; ++I) Html += QStringLiteral("<p>Paragraph %1</p>").arg(I);
  Html += QStringLiteral("</body></html>");
  const qv::TUserGuide Guide(Html);
  QVERIFY(Guide.PageCount() > 1);
  // The "art:" address must resolve to an image resource that the guide registered in its
  // document.
  const QImage Badge = Guide.Document()
                           .resource(QTextDocument::ImageResource, QUrl("art:badge-buy"))
                           .value<QImage>();
  QVERIFY(!Badge.isNull());
  // The first page shows the badge's green near its top; the last page is not blank.
  const QImage First = Guide.PageImage(0, 1.0);
  QCOMPARE(First.size(), qv::TUserGuide::PageSize().toSize());
  bool Green = false;
  // Scans the top third for a clearly green pixel. Example: (30,160,60) passes, since green is
  // over 100 and beats red and blue by 40 or more.
  for (int Y = 0; Y < First.height() / 3 && !Green; ++Y)
    for (int X = 0; X < First.width() && !Green; ++X) {
      const QColor C = First.pixelColor(X, Y);
      Green = C.green() > 100 && C.green() > C.red() + 40 && C.green() > C.blue() + 40;
    }
  QVERIFY(Green);
  const QImage Last = Guide.PageImage(Guide.PageCount() - 1, 1.0);
  bool Ink = false;
  // Samples every second pixel; a grey value under 128 counts as ink.
  for (int Y = 0; Y < Last.height() && !Ink; Y += 2)
    for (int X = 0; X < Last.width() && !Ink; X += 2) Ink = qGray(Last.pixel(X, Y)) < 128;
  QVERIFY(Ink);

  const QString Pdf = QDir(FFolder->path()).filePath(QStringLiteral("guide.pdf"));
  QVERIFY(Guide.WritePdf(Pdf));
  QFile Written(Pdf);
  QVERIFY(Written.open(QIODevice::ReadOnly));
  // Every PDF file starts with these five bytes.
  QCOMPARE(Written.read(5), QByteArray("%PDF-"));
}

void DialogsTest::theGuidesHeadingsStayWithTheirText() {
  // Laid out from the guide itself: no page ends with a heading, and no page begins or ends
  // with a single line of a paragraph.
  QFile Source(QStringLiteral(QUORVANE_GUIDE_HTML));
  QVERIFY(Source.open(QIODevice::ReadOnly));
  const qv::TUserGuide Guide(QString::fromUtf8(Source.readAll()));
  const QTextDocument& Document = Guide.Document();
  // Pages are cut at multiples of the document's page height.
  const qreal Height = Document.pageSize().height();
  const auto LinePages = [&](const QTextBlock& Block) {
    const QRectF Box = Document.documentLayout()->blockBoundingRect(Block);
    std::vector<int> Pages;
    for (int I = 0; Block.layout() && I < Block.layout()->lineCount(); ++I)
      Pages.push_back(int((Box.top() + Block.layout()->lineAt(I).y() + 1) / Height));
    return Pages;
  };
  for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
    // Table cells are skipped; their blocks are not checked.
    if (QTextCursor(Block).currentTable()) continue;
    const std::vector<int> Pages = LinePages(Block);
    if (Pages.empty()) continue;
    const QString Name = Block.text().left(40);
    // A heading's last line must share a page with the first line of the block after it.
    if (Block.blockFormat().headingLevel() > 0 && Block.next().isValid()) {
      const std::vector<int> After = LinePages(Block.next());
      QVERIFY2(After.empty() || After.front() == Pages.back(), qPrintable(Name));
    } else if (Pages.front() != Pages.back()) {
      QVERIFY2(std::count(Pages.begin(), Pages.end(), Pages.front()) > 1, qPrintable(Name));
      QVERIFY2(std::count(Pages.begin(), Pages.end(), Pages.back()) > 1, qPrintable(Name));
    }
  }
}

void DialogsTest::theGuidesWindowPictureShowsACalculation() {
  // Its caption says "after a calculation": the short-term chart holds a coloured price line.
  const QImage Picture = qv::CalculatorExamplePicture();
  int Coloured = 0;
  // Scans a 425x249 area whose top-left is at (30,360).
  for (int Y = 360; Y < 360 + 249; ++Y)
    for (int X = 30; X < 30 + 425; ++X) {
      const QColor C = Picture.pixelColor(X, Y);
      // A pixel counts as coloured when its channels differ by more than 100. Example: (200,40,40)
      // counts, while grey (128,128,128) does not.
      Coloured += std::max({C.red(), C.green(), C.blue()}) - std::min({C.red(), C.green(), C.blue()}) > 100;
    }
  // Over 200 such pixels are required; the failure message shows the count found.
  QVERIFY2(Coloured > 200, qPrintable(QString::number(Coloured)));
}

void DialogsTest::instructionsDocumentLiesBesideTheProgram() {
  // Written by the build (the guide target) where the Help command looks for it.
  QFile Document(QCoreApplication::applicationDirPath() +
                 QStringLiteral("/QuorvaneInstructions.pdf"));
  QVERIFY2(Document.exists(), qPrintable(Document.fileName()));
  // ProgramFolder() is joined with the file name directly, so its result must already end with a
  // separator for the paths to match.
  QCOMPARE(QString::fromStdString(qv::ProgramFolder() + "QuorvaneInstructions.pdf"),
           Document.fileName());
  QVERIFY(Document.open(QIODevice::ReadOnly));
  // The file must really be a PDF, not just exist.
  QCOMPARE(Document.read(5), QByteArray("%PDF-"));
}

QV_UI_TEST(DialogsTest);
#include "DialogsTest.moc"
