// The calculator window from the keyboard and the feedback it gives: the Tab order, Enter and
// Ctrl+Enter, the picture buttons, pasting lists of prices, one box per bad value with its
// field marked, the title, Cancel during Calculate and the notice of a series without data.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UiTest.h"
#include "calculator/NeuralNetExtend.h"
#include "files/Options.h"
#include "rtl/AppServices.h"
#include "rtl/Random.h"
#include "support/ScriptedServices.h"
#include "ui/CalculatorWindow.h"

using qv::TCalculatorWindow;

namespace {

// Ten prices, oldest first. TypeSeries writes them into ten fields in a row, so kPrices[9],
// "1.3061", always lands in the last field of the series it fills.
const char* const kPrices[] = {"1.3011", "1.3024", "1.3019", "1.3032", "1.3040",
                               "1.3037", "1.3046", "1.3052", "1.3049", "1.3061"};

// Builds the object name of a price field from its number, e.g. 7 gives "Edit7". Fields 1 to 10
// are the short-term series and 11 to 20 the long-term one, as the Tab order test lists them.
QString EditName(int Number) { return QStringLiteral("Edit%1").arg(Number); }

}  // namespace

// Drives a shown TCalculatorWindow with real key and mouse events, while a scripted service layer
// collects its messages, errors and ProcessMessages calls for the tests to check.
class CalculatorKeyboardTest : public QObject {
  Q_OBJECT

private slots:
  // Runs before each test: a new folder, script and window, so no stored option, message or mark
  // from one test reaches the next.
  void init();
  void cleanup();
  void tabRunsThroughTheSeriesThenTheParameters();
  void enterInNewAdds();
  void ctrlEnterAndF9Calculate_data();
  void ctrlEnterAndF9Calculate();
  void picturesTakeTheFocusShowItAndReactToSpaceAndEnter();
  void pastingAListFillsTheSeries();
  void aBadValueShowsOneBoxAndItsFieldIsMarkedAndFocused();
  void leavingABadOptionFieldShowsOneBox();
  void theTitleNamesInstrumentTimeFrameAndFile();
  void theOptionFieldsSayWhatTheyCountIn();
  void cancelStopsTheCalculationAndRestoresTheWindow();
  void calculateNamesTheSeriesWithoutData();
  void closingDuringACalculationSaysWhy();

private:
  void Type(int Number, const QString& Text);
  void TypeSeries(int First);
  QWidget* Focused() const { return QApplication::focusWidget(); }
  template <class T>
  T* Child(const QString& Name) {
    return FWindow->findChild<T*>(Name);
  }

  // Holds the options file. It is replaced by the next init, and the old folder goes away with it.
  std::unique_ptr<QTemporaryDir> FFolder;
  std::unique_ptr<qv::TScriptedServices> FScript;
  // Built over *FScript, so cleanup resets it before the script.
  std::unique_ptr<qv::TServicesGuard> FGuard;
  std::unique_ptr<TCalculatorWindow> FWindow;
  // Full path of the options file "SYS" inside the temporary folder. The window gets it in init,
  // so every option it stores lands there.
  std::string FOptions;
};

void CalculatorKeyboardTest::init() {
  FFolder = std::make_unique<QTemporaryDir>();
  // absolutePath gives the window a full path whatever the working directory is.
  FOptions = QDir(FFolder->path()).absolutePath().toStdString() + "/SYS";
  FScript = std::make_unique<qv::TScriptedServices>();
  FGuard = std::make_unique<qv::TServicesGuard>(*FScript);
  // The fixed seed makes every calculation repeat exactly, so counts of ProcessMessages calls and
  // the results are the same on each run.
  qv::SetRepeatableSeed(31);
  FWindow = std::make_unique<TCalculatorWindow>(FOptions);
  FWindow->show();
  // Focus only reaches widgets of the active window, and QApplication::focusWidget stays null
  // otherwise. Init therefore waits for activation and fails at once if it never comes.
  FWindow->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
}

void CalculatorKeyboardTest::cleanup() {
  // The window goes first so that its teardown still runs with the scripted services installed.
  // The guard then goes before the script it was built over.
  FWindow.reset();
  FGuard.reset();
  FScript.reset();
  // Clears the fixed seed so that later code gets ordinary random numbers again.
  qv::SetRepeatableSeed(std::nullopt);
}

// selectAll makes the typed text replace the whole field. keyClicks sends its events to that
// widget even when it has no focus.
void CalculatorKeyboardTest::Type(int Number, const QString& Text) {
  auto* Edit = Child<QLineEdit>(EditName(Number));
  Edit->selectAll();
  QTest::keyClicks(Edit, Text);
}

void CalculatorKeyboardTest::TypeSeries(int First) {
  // TypeSeries(11) fills Edit11 to Edit20 with the same ten prices that TypeSeries(1) puts into
  // Edit1 to Edit10.
  for (int I = 0; I < 10; ++I) Type(First + I, kPrices[I]);
}

// The expected order is 30 names: ten prices, New, ten prices, New, then the source, time-frame,
// currency and market lists, the two option fields, the decimals and Calculate. So the walk takes
// 29 Tab presses.
void CalculatorKeyboardTest::tabRunsThroughTheSeriesThenTheParameters() {
  QStringList Expected;
  for (int I = 1; I <= 10; ++I) Expected << EditName(I);
  Expected << "ShortTermAddEdit";
  for (int I = 11; I <= 20; ++I) Expected << EditName(I);
  Expected << "LongTermAddEdit"
           << "ComboBox1"
           << "TimeFrameComboBox"
           << "CurrencyComboBox"
           << "MarketComboBox"
           << "StopLossEdit"
           << "TakeProfitEdit"
           << "DecimalComboBox"
           << "Image12";
  // TabFocusReason starts the walk as though Edit1 had been reached by Tab.
  Child<QWidget>("Edit1")->setFocus(Qt::TabFocusReason);
  QStringList Visited{Focused()->objectName()};
  // The loop stops once it has as many names as expected, so a Tab cycle cannot run forever. A
  // wrong step shows up in the compare below with the whole path visible.
  while (Visited.size() < Expected.size()) {
    QTest::keyClick(Focused(), Qt::Key_Tab);
    Visited << Focused()->objectName();
  }
  QCOMPARE(Visited, Expected);
}

void CalculatorKeyboardTest::enterInNewAdds() {
  const qv::TfrmNeuralNetExtend& M = FWindow->Model();
  // Newest is the last field of each series, 10 and 20, where an added price lands after the older
  // ones move down.
  for (const auto& [Field, Newest] : {std::pair{"ShortTermAddEdit", 10}, std::pair{"LongTermAddEdit", 20}}) {
    auto* New = Child<QLineEdit>(Field);
    New->setFocus();
    QTest::keyClicks(New, "1.2345");
    QTest::keyClick(New, Qt::Key_Return);
    QCOMPARE(M.Edit(Newest).Text(), std::string("1.2345"));
    // After the add the New field is empty, ready for the next price.
    QCOMPARE(New->text(), QString());
  }
  // Enter in an empty "New" says so, as Add does.
  QTest::keyClick(Child<QLineEdit>("ShortTermAddEdit"), Qt::Key_Enter, Qt::KeypadModifier);
  // Exactly one message, so the empty Enter neither adds nor asks twice.
  QCOMPARE(FScript->Messages.size(), std::size_t(1));
  QCOMPARE(FScript->Messages[0].Text, std::string("No data entered!"));
}

void CalculatorKeyboardTest::ctrlEnterAndF9Calculate_data() {
  // Key and modifiers are stored as int and cast back with Qt::Key and Qt::KeyboardModifiers in
  // the test.
  QTest::addColumn<QString>("From");  // the control that has the focus
  QTest::addColumn<int>("Key");
  QTest::addColumn<int>("Modifiers");
  QTest::newRow("Ctrl+Return in a price") << "Edit4" << int(Qt::Key_Return) << int(Qt::ControlModifier);
  QTest::newRow("Ctrl+Enter in New") << "LongTermAddEdit" << int(Qt::Key_Enter)
                                     << int(Qt::ControlModifier | Qt::KeypadModifier);
  // F9 with no modifier on a list shows that Calculate is not bound only to text fields.
  QTest::newRow("F9 on a list") << "MarketComboBox" << int(Qt::Key_F9) << int(Qt::NoModifier);
}

void CalculatorKeyboardTest::ctrlEnterAndF9Calculate() {
  QFETCH(QString, From);
  QFETCH(int, Key);
  QFETCH(int, Modifiers);
  // Only the short-term series is typed. Label1 holds its result, and NotCalculated drops to
  // false.
  TypeSeries(1);
  auto* Control = Child<QWidget>(From);
  Control->setFocus();
  // The key goes straight to the named control, which also has the focus.
  QTest::keyClick(Control, Qt::Key(Key), Qt::KeyboardModifiers(Modifiers));
  const qv::TfrmNeuralNetExtend& M = FWindow->Model();
  QVERIFY(!M.NotCalculated);
  QVERIFY(!M.Label1.Caption().empty());
  QCOMPARE(M.Edit(10).Text(), std::string("1.3061"));  // Enter in New did not add as well
}

void CalculatorKeyboardTest::picturesTakeTheFocusShowItAndReactToSpaceAndEnter() {
  const qv::TfrmNeuralNetExtend& M = FWindow->Model();
  // Image13 is the short-term Add picture and Image12 is Calculate. Their accessible names are
  // what a screen reader announces for these picture buttons.
  auto* Add = Child<QAbstractButton>("Image13");
  QCOMPARE(Add->accessibleName(), QStringLiteral("Add"));
  QCOMPARE(Child<QAbstractButton>("Image12")->accessibleName(), QStringLiteral("Calculate"));

  // A click takes no focus from the field being edited.
  auto* New = Child<QLineEdit>("ShortTermAddEdit");
  New->setFocus();
  QTest::keyClicks(New, "1.5");
  // A mouse click adds the typed "1.5" to Edit10 and leaves the focus on New, so typing can go on.
  QTest::mouseClick(Add, Qt::LeftButton);
  QCOMPARE(Focused(), New);
  QCOMPARE(M.Edit(10).Text(), std::string("1.5"));

  // Tab brings the focus; a frame shows it around the whole picture, whose inside stays.
  const QImage Plain = Add->grab().toImage();
  Add->setFocus(Qt::TabFocusReason);
  QVERIFY(Add->hasFocus());
  const QImage Framed = Add->grab().toImage();
  QVERIFY(Framed != Plain);
  const QPoint Middle = Plain.rect().center();
  QCOMPARE(Framed.pixel(Middle), Plain.pixel(Middle));

  // keyClicks reaches New even though the focus sits on Add, so each press of Space or Return
  // below adds the price just typed.
  QTest::keyClicks(New, "1.6");
  QTest::keyClick(Add, Qt::Key_Space);
  QCOMPARE(M.Edit(10).Text(), std::string("1.6"));
  QTest::keyClicks(New, "1.7");
  QTest::keyClick(Add, Qt::Key_Return);
  QTRY_COMPARE(M.Edit(10).Text(), std::string("1.7"));  // Enter clicks as a press and release

  // Calculate from the keyboard keeps the focus once it has run (it is disabled meanwhile).
  TypeSeries(1);
  TypeSeries(11);
  auto* Calculate = Child<QAbstractButton>("Image12");
  Calculate->setFocus(Qt::TabFocusReason);
  QTest::keyClick(Calculate, Qt::Key_Space);
  QVERIFY(!M.NotCalculated);
  // The button is disabled while it runs, yet afterwards the focus is back on it.
  QCOMPARE(Focused(), Calculate);
}

void CalculatorKeyboardTest::pastingAListFillsTheSeries() {
  const qv::TfrmNeuralNetExtend& M = FWindow->Model();
  QClipboard* Clipboard = QGuiApplication::clipboard();

  // A column copied from a platform, into the eighth field: the newest price goes last.
  Clipboard->setText(QStringLiteral("1.1\n1.2\n1.3\n"));
  // Three lines pasted at Edit8 fill Edit8, Edit9 and Edit10 in order: 1.1, 1.2 and 1.3.
  QTest::keySequence(Child<QLineEdit>("Edit8"), QKeySequence::Paste);
  QCOMPARE(M.Edit(8).Text(), std::string("1.1"));
  QCOMPARE(M.Edit(10).Text(), std::string("1.3"));
  // Edit10 is checked in the widget as well, so the model's change is also shown.
  QCOMPARE(Child<QLineEdit>("Edit10")->text(), QStringLiteral("1.3"));

  // A spreadsheet row longer than the long-term series keeps its newest prices.
  QString Row;
  // Twelve tab-separated prices, 1.11 to 1.22. From Edit11 there are only ten fields, so the two
  // oldest drop and Edit11 to Edit20 get 1.13 to 1.22.
  for (int I = 1; I <= 12; ++I) Row += QStringLiteral("1.%1\t").arg(I + 10);
  Clipboard->setText(Row);
  QTest::keySequence(Child<QLineEdit>("Edit11"), QKeySequence::Paste);
  QCOMPARE(M.Edit(11).Text(), std::string("1.13"));
  QCOMPARE(M.Edit(20).Text(), std::string("1.22"));

  // Paste in the field's context menu does the same.
  Clipboard->setText(QStringLiteral("1.4 1.5"));
  auto* Ninth = Child<QLineEdit>("Edit9");
  // A context-menu event at (5, 5) in the field, as a right click would send, opens the line
  // edit's menu as the active popup.
  QContextMenuEvent Click(QContextMenuEvent::Mouse, QPoint(5, 5), Ninth->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(Ninth, &Click);
  auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  QVERIFY(Menu);
  QAction* Paste = nullptr;
  QStringList Names;
  for (QAction* Action : Menu->actions()) {
    Names << Action->objectName();
    // The Paste action is found by its text through QLineEdit's own translation, so the lookup
    // follows the loaded language. The collected object names only feed the failure message.
    if (Action->text().startsWith(QLineEdit::tr("&Paste"))) Paste = Action;
  }
  QVERIFY2(Paste, qPrintable(Names.join(',')));
  Paste->trigger();
  // Triggering the action does not close the menu. It is closed so no popup stays open to catch
  // later input.
  Menu->close();
  QCOMPARE(M.Edit(9).Text(), std::string("1.4"));
  // A space also separates prices: "1.4 1.5" at Edit9 fills Edit9 and Edit10.
  QCOMPARE(M.Edit(10).Text(), std::string("1.5"));
  QCOMPARE(Ninth->text(), QStringLiteral("1.4"));

  // One price is an ordinary paste into the field.
  Clipboard->setText(QStringLiteral("1.777"));
  auto* Second = Child<QLineEdit>("Edit2");
  // With the old text selected, a single price replaces it like any paste.
  Second->selectAll();
  QTest::keySequence(Second, QKeySequence::Paste);
  QCOMPARE(M.Edit(2).Text(), std::string("1.777"));

  // A list with a piece that is no price changes nothing and says why.
  Clipboard->setText(QStringLiteral("Close\n1.1\n1.2"));
  QTest::keySequence(Child<QLineEdit>("Edit1"), QKeySequence::Paste);
  QCOMPARE(FScript->Errors, (std::vector<std::string>{"'Close' is not a valid floating point value."}));
  QCOMPARE(M.Edit(1).Text(), std::string());
}

void CalculatorKeyboardTest::aBadValueShowsOneBoxAndItsFieldIsMarkedAndFocused() {
  // A full short series makes StopLossEdit's bad value the only thing left to report.
  TypeSeries(1);
  auto* StopLoss = Child<QLineEdit>("StopLossEdit");
  StopLoss->setFocus();
  StopLoss->selectAll();
  QTest::keyClicks(StopLoss, "abc");
  // The focus leaves the field and Calculate runs before the store on leaving it.
  Child<QWidget>("Edit1")->setFocus(Qt::TabFocusReason);
  QTest::mouseClick(Child<QAbstractButton>("Image12"), Qt::LeftButton);
  // The processEvents calls let any queued reaction run, so a second box from the later store on
  // leaving would show in the count.
  QCoreApplication::processEvents();
  QCOMPARE(FScript->Errors, (std::vector<std::string>{"'abc' is not a valid integer value."}));
  QVERIFY(FWindow->Model().StopLossEdit.Marked());
  // The mark is shown three ways: the model's flag, the widget's "Marked" property and a base
  // colour different from the unmarked TakeProfitEdit.
  QVERIFY(StopLoss->property("Marked").toBool());
  QVERIFY(StopLoss->palette().color(QPalette::Base) != Child<QLineEdit>("TakeProfitEdit")->palette().color(QPalette::Base));
  QCOMPARE(Focused(), StopLoss);
  QCoreApplication::processEvents();
  QCOMPARE(FScript->Errors.size(), std::size_t(1));

  // A price that is no number: its field is marked and focused, the message is the system's.
  StopLoss->selectAll();
  QTest::keyClicks(StopLoss, "30");
  // Typing a valid "30" clears the mark at once, before any store or calculation.
  QVERIFY(!StopLoss->property("Marked").toBool());
  Type(6, "1.30x7");
  FScript->Errors.clear();
  QTest::mouseClick(Child<QAbstractButton>("Image12"), Qt::LeftButton);
  QCoreApplication::processEvents();
  // A bad price gets the converter's message followed by the series and field number, here
  // short-term price 6.
  QCOMPARE(FScript->Errors, (std::vector<std::string>{"'1.30x7' is not a valid floating point value (short-term price 6)"}));
  QCOMPARE(Focused(), Child<QWidget>("Edit6"));
  QVERIFY(FWindow->Model().Edit(6).Marked());
  // Only one field is marked at a time: the old StopLossEdit mark is gone.
  QVERIFY(!FWindow->Model().StopLossEdit.Marked());
}

void CalculatorKeyboardTest::leavingABadOptionFieldShowsOneBox() {
  auto* TakeProfit = Child<QLineEdit>("TakeProfitEdit");
  TakeProfit->setFocus();
  TakeProfit->selectAll();
  QTest::keyClicks(TakeProfit, "x1");
  // Tab to DecimalComboBox stores the options on leaving. The box comes from that store, so
  // QTRY_COMPARE waits for it.
  QTest::keyClick(TakeProfit, Qt::Key_Tab);  // to the decimals
  QTRY_COMPARE(FScript->Errors.size(), std::size_t(1));
  QCOMPARE(FScript->Errors[0], std::string("'x1' is not a valid integer value."));
  QCOMPARE(Focused(), TakeProfit);  // back to the field, which is marked
  QVERIFY(TakeProfit->property("Marked").toBool());
  // Leaving the decimals for the marked field stored nothing twice.
  for (int I = 0; I < 5; ++I) QCoreApplication::processEvents();
  QCOMPARE(FScript->Errors.size(), std::size_t(1));
}

void CalculatorKeyboardTest::theTitleNamesInstrumentTimeFrameAndFile() {
  qv::TfrmNeuralNetExtend& M = FWindow->Model();
  // A new window titles itself with the instrument and time frame only, with no file part.
  QCOMPARE(FWindow->windowTitle(), QStringLiteral("EUR/USD 15 Min"));
  M.CurrencyComboBox.SetItemIndex(3);
  M.TimeFrameComboBox.SetItemIndex(3);
  // Currency and time frame both at index 3 give the title "USD/JPY 1 Hour".
  QCOMPARE(FWindow->windowTitle(), QStringLiteral("USD/JPY 1 Hour"));
  M.MarketComboBox.SetItemIndex(2);  // stocks have no currency
  QCOMPARE(FWindow->windowTitle(), QStringLiteral("Stocks 1 Hour"));
  // The market goes back to index 0 so the file title below again shows the currency.
  M.MarketComboBox.SetItemIndex(0);

  // Load and Save add the file.
  QFile Export(QDir(FFolder->path()).filePath("EURUSD-M15.csv"));
  QVERIFY(Export.open(QIODevice::WriteOnly));
  // Each line carries the price as its sixth comma-separated field, in the export layout the
  // loader reads.
  for (const char* Price : kPrices) Export.write(QByteArray("2026.12.01,10:00,1,1,1,") + Price + ",5\n");
  Export.close();
  M.CurrencyComboBox.SetItemIndex(0);
  // Currency 0 and time frame 1 match the "EUR/USD 15 Min" part of the titles checked below.
  M.TimeFrameComboBox.SetItemIndex(1);
  // The path is pushed onto the script's Files before LoadButtonClick, and the title then names
  // that file.
  FScript->Files.push_back(Export.fileName().toStdString());
  QVERIFY(M.LoadButtonClick() == qv::TCommandOutcome::Done);
  QCOMPARE(FWindow->windowTitle(), QStringLiteral("EUR/USD 15 Min - EURUSD-M15.csv"));
  FScript->Files.push_back(QDir(FFolder->path()).filePath("mine.SAV").toStdString());
  // After a save, the title names the saved file instead of the loaded one.
  QVERIFY(M.SaveButtonClick() == qv::TCommandOutcome::Done);
  QCOMPARE(FWindow->windowTitle(), QStringLiteral("EUR/USD 15 Min - mine.SAV"));
}

void CalculatorKeyboardTest::theOptionFieldsSayWhatTheyCountIn() {
  auto* StopLoss = Child<QLineEdit>("StopLossEdit");
  QCOMPARE(StopLoss->toolTip(),
           QStringLiteral("Stop loss in pips, in units of the last decimal of the prices: with 4 decimals, 30 means 0.0030"));
  // Index 4 makes the prices five decimals, so 30 pips is 30 × 0.00001 = 0.00030.
  FWindow->Model().DecimalComboBox.SetItemIndex(4);
  QCOMPARE(Child<QLineEdit>("TakeProfitEdit")->toolTip(),
           QStringLiteral("Take profit in pips, in units of the last decimal of the prices: with 5 decimals, 30 means 0.00030"));
}

void CalculatorKeyboardTest::cancelStopsTheCalculationAndRestoresTheWindow() {
  TypeSeries(1);
  TypeSeries(11);
  auto* Calculate = Child<QAbstractButton>("Image12");
  QTest::mouseClick(Calculate, Qt::LeftButton);
  const qv::TfrmNeuralNetExtend& M = FWindow->Model();
  // Shown holds the three results of the first run, which a cancelled run must leave in place.
  const std::string Shown = M.Label1.Caption() + "|" + M.Label2.Caption() + "|" + M.PredictedPriceLongStaticText.Caption();
  QVERIFY(!M.Label2.Caption().empty());

  auto* Cancel = Child<QPushButton>("CancelButton");
  QVERIFY(Cancel->isHidden());
  std::optional<bool> CancelShown;
  // Changing a price marks the window as not calculated again; that flag must survive the cancel.
  Type(1, "1.3012");
  // Before is taken after the first run and the typing, so CancelAt counts only calls made by the
  // second run.
  const int Before = FScript->ProcessMessagesCalls;
  const int CancelAt = Before + 12000;  // during the long-term teaching
  // The hook runs inside the calculation on every ProcessMessages call. At exactly CancelAt it
  // records whether Cancel is visible and clicks it.
  FScript->OnProcessMessages = [&] {
    if (FScript->ProcessMessagesCalls != CancelAt) return;
    CancelShown = Cancel->isVisible();
    QTest::mouseClick(Cancel, Qt::LeftButton);
  };
  QTest::mouseClick(Calculate, Qt::LeftButton);
  QCOMPARE(CancelShown, std::optional<bool>(true));
  // The count stops at CancelAt: no ProcessMessages call follows the cancel.
  QCOMPARE(FScript->ProcessMessagesCalls, CancelAt);  // teaching ended with that epoch
  QCOMPARE(M.Label1.Caption() + "|" + M.Label2.Caption() + "|" + M.PredictedPriceLongStaticText.Caption(), Shown);
  // The window returns to its shown state: old chart visible, progress bar and Cancel hidden,
  // Calculate usable.
  QVERIFY(!Child<QWidget>("PaintBox2")->isHidden());
  QVERIFY(Child<QWidget>("ProgressBar1")->isHidden());
  QVERIFY(Cancel->isHidden());
  QVERIFY(Calculate->isEnabled());
  QVERIFY(M.NotCalculated);
  QVERIFY(FScript->Errors.empty());
  QVERIFY(FScript->Messages.empty());
}

void CalculatorKeyboardTest::calculateNamesTheSeriesWithoutData() {
  TypeSeries(1);
  // Edit14 holds a price but Edit11 is empty. The message must name price 1, the first gap, and
  // not stop at the first filled field.
  Type(14, "1.3");
  QTest::mouseClick(Child<QAbstractButton>("Image12"), Qt::LeftButton);
  QCOMPARE(FScript->Messages.size(), std::size_t(1));
  QCOMPARE(FScript->Messages[0].Text, std::string("No long-term signal: price 1 of the long-term series is empty."));
  QCOMPARE(FScript->Messages[0].Caption, std::string("Calculate"));
  QVERIFY(!FWindow->Model().Label1.Caption().empty());  // the short term has its result
  // The focus goes to Edit11, so the missing price can be typed at once.
  QCOMPARE(Focused(), Child<QWidget>("Edit11"));        // the first empty price waits
}

void CalculatorKeyboardTest::closingDuringACalculationSaysWhy() {
  TypeSeries(1);
  QSignalSpy Status(FWindow.get(), &TCalculatorWindow::statusMessage);
  std::optional<bool> Closed;
  FScript->OnProcessMessages = [&] {
    // close() is called once, at the hundredth ProcessMessages call, inside the running
    // calculation. Its return value is kept for the check below.
    if (FScript->ProcessMessagesCalls == 100) Closed = FWindow->close();
  };
  QTest::mouseClick(Child<QAbstractButton>("Image12"), Qt::LeftButton);
  QCOMPARE(Closed, std::optional<bool>(false));
  // One statusMessage signal gives the reason the close was refused. Its first argument is its
  // text.
  QCOMPARE(Status.count(), 1);
  QVERIFY(Status.at(0).at(0).toString().startsWith(QStringLiteral("The window stays open while it calculates")));
}

QV_UI_TEST(CalculatorKeyboardTest);
#include "CalculatorKeyboardTest.moc"
