// The Backtest command of a calculator window: it runs off the GUI thread with a progress bar
// and Cancel, opens the result window with the summary tables and equity charts, exports the
// per-bar CSV, and a cancelled or abandoned run shows nothing.
#include "ui/BacktestWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "UiTest.h"
#include "backtest/EquityChart.h"
#include "backtest/Report.h"
#include "backtest/WindowBacktest.h"
#include "calculator/NeuralNetExtend.h"
#include "files/PriceExports.h"
#include "rtl/AppServices.h"
#include "rtl/TextFiles.h"
#include "support/ScriptedServices.h"
#include "ui/BacktestRun.h"
#include "ui/CalculatorWindow.h"
#include "ui/MainWindow.h"

using qv::TBacktestRun;
using qv::TBacktestWindow;
using qv::TCalculatorWindow;

namespace {

constexpr int kWait = 120000;  // a bound for a failing test, not a speed target

}  // namespace

class BacktestWindowTest : public QObject {
  Q_OBJECT

private slots:
  void init();
  void cleanup();
  void runShowsProgressThenTheResultWindow();
  void exportWritesOneRowPerBarAndAFailedWriteLosesNothing();
  void scoringAgainTakesTheSpreadAndHorizonOfItsFields();
  void itFitsASmallScreenWithItsButtonsInView();
  void cancelShowsNothing();
  void closingTheCalculatorWindowEndsItsBacktest();
  void aWindowWithoutHistoryOrWithBadFieldsSaysSo();
  void theFileMenuBacktestsTheActiveWindow();

private:
  // Loads the first Lines lines of the M15 example into the window.
  void LoadExample(TCalculatorWindow& Window, int Lines);
  // Clicks Backtest and returns the run it started.
  TBacktestRun* StartBacktest(TCalculatorWindow& Window);
  // Waits for the run to end and returns the newest result window, or null.
  TBacktestWindow* RunToTheEnd(TCalculatorWindow& Window);

  std::unique_ptr<QTemporaryDir> FFolder;
  std::unique_ptr<qv::TScriptedServices> FScript;
  std::unique_ptr<qv::TServicesGuard> FGuard;
  std::unique_ptr<TCalculatorWindow> FWindow;
  std::string FFiles;    // the test's folder, with a trailing separator
  std::string FOptions;  // the options file of the test, in that folder
};

void BacktestWindowTest::init() {
  FFolder = std::make_unique<QTemporaryDir>();
  FFiles = QDir(FFolder->path()).absolutePath().toStdString() + "/";
  FOptions = FFiles + "SYS";
  FScript = std::make_unique<qv::TScriptedServices>();
  FGuard = std::make_unique<qv::TServicesGuard>(*FScript);
  FWindow = std::make_unique<TCalculatorWindow>(FOptions);
  FWindow->show();
}

void BacktestWindowTest::cleanup() {
  FWindow.reset();
  FGuard.reset();
  FScript.reset();
}

void BacktestWindowTest::LoadExample(TCalculatorWindow& Window, int Lines) {
  const std::vector<std::string> All = qv::ReadTextLines(QUORVANE_EXAMPLES_DIR "/EURUSD-M15.csv");
  std::string Text;
  for (int I = 0; I < Lines; ++I) Text += All[static_cast<std::size_t>(I)] + "\r\n";
  const std::string Path = FFiles + "m15.csv";
  QFile File(QString::fromStdString(Path));
  QVERIFY(File.open(QIODevice::WriteOnly));
  File.write(Text.data(), static_cast<qint64>(Text.size()));
  File.close();
  FScript->Files.push_back(Path);
  Window.Model().LoadButtonClick();
  QCOMPARE(Window.Model().Memo5.Count(), Lines);
}

TBacktestRun* BacktestWindowTest::StartBacktest(TCalculatorWindow& Window) {
  auto* Button = Window.findChild<QAbstractButton*>(QStringLiteral("BacktestImage"));
  if (!Button) return nullptr;
  QTest::mouseClick(Button, Qt::LeftButton);
  return Window.RunningBacktest();
}

TBacktestWindow* BacktestWindowTest::RunToTheEnd(TCalculatorWindow& Window) {
  TBacktestRun* Run = Window.RunningBacktest();
  if (!Run) return nullptr;
  QSignalSpy Ended(Run, &TBacktestRun::ended);
  if (!Ended.wait(kWait)) return nullptr;
  const QList<TBacktestWindow*> Results = Window.window()->findChildren<TBacktestWindow*>();
  return Results.isEmpty() ? nullptr : Results.back();
}

void BacktestWindowTest::runShowsProgressThenTheResultWindow() {
  LoadExample(*FWindow, 14);  // bars 10 to 13 have both series and a later bar
  TBacktestRun* Run = StartBacktest(*FWindow);
  QVERIFY(Run);
  QVERIFY(Run->isVisible());
  QVERIFY(Run->findChild<QProgressBar*>(QStringLiteral("Progress")));
  QVERIFY(Run->findChild<QAbstractButton*>(QStringLiteral("Cancel"))->isEnabled());
  // While it teaches, the window's own commands go on working.
  FWindow->Model().Edit(1).SetText("1.2345");
  QCoreApplication::processEvents();
  QCOMPARE(FWindow->findChild<QLineEdit*>(QStringLiteral("Edit1"))->text(), QStringLiteral("1.2345"));
  // A second click brings the running one forward instead of starting another.
  QCOMPARE(StartBacktest(*FWindow), Run);

  TBacktestWindow* Result = RunToTheEnd(*FWindow);
  QVERIFY(Result);
  QVERIFY(Result->isVisible());
  QCOMPARE(Result->parentWidget(), FWindow->window());
  QCOMPARE(Result->windowTitle(), QStringLiteral("Backtest - ") + FWindow->windowTitle());
  QVERIFY(Result->windowTitle().endsWith(QStringLiteral(" - m15.csv")));
  QTRY_VERIFY(!FWindow->RunningBacktest());
  const qv::TBacktestResult& R = Result->Result();
  QCOMPARE(R.Settings.From, 10);
  QCOMPARE(R.Settings.To, 13);
  QCOMPARE(R.Bars.size(), std::size_t(4));
  QCOMPARE(R.Fills, qv::TFillRule::Open);
  QVERIFY(Result->findChild<QLabel*>(QStringLiteral("Description"))->text().contains(QStringLiteral("fills at its open")));

  // The tables show the summary rows of each series, the signal beside its baselines, and
  // under each the verdict.
  for (const auto& [Name, Series] : {std::pair{"ShortTermSummary", &R.Short}, std::pair{"LongTermSummary", &R.Long}}) {
    const auto* Verdict = Result->findChild<QLabel*>(Series == &R.Short ? QStringLiteral("ShortTermVerdict")
                                                                         : QStringLiteral("LongTermVerdict"));
    QVERIFY(Verdict);
    QVERIFY(Verdict->text().startsWith(QStringLiteral("Verdict: ") + QString::fromStdString(Series->Verdict.Sentence)));
    const auto* Table = Result->findChild<QTableWidget*>(QLatin1String(Name));
    QVERIFY2(Table, Name);
    const std::vector<qv::TSummaryRow> Rows = qv::SummaryRows(*Series);
    QCOMPARE(Table->rowCount(), static_cast<int>(Rows.size()));
    QCOMPARE(Table->columnCount(), 3);
    QCOMPARE(Table->horizontalHeaderItem(2)->text(), QStringLiteral("Always Buy"));
    // Fourteen quiet bars reach no level: every trade is still open, which is said above the
    // table, and the signal's figures in pips are then not set in bold.
    const auto* Caveat = Result->findChild<QLabel*>(QLatin1String(Name) + QLatin1String("Caveat"));
    QVERIFY(Caveat);
    QCOMPARE(Caveat->text(), QString::fromStdString(*qv::ClosedCaveat(*Series)));
    const bool Few = qv::FewClosed(Series->Signal.Stats);
    for (int Row = 0; Row < Table->rowCount(); ++Row) {
      const qv::TSummaryRow& Shown = Rows[static_cast<std::size_t>(Row)];
      QCOMPARE(Table->verticalHeaderItem(Row)->text(), QString::fromStdString(Shown.Label));
      for (int Column = 0; Column < 3; ++Column)
        QCOMPARE(Table->item(Row, Column)->text(), QString::fromStdString(Shown.Values[static_cast<std::size_t>(Column)]));
      QCOMPARE(Table->item(Row, 0)->font().bold(), !(Shown.ClosedOnly && Few));
    }
  }

  // Each equity chart paints its curves: the signal's colour shows inside the plot.
  for (const char* Name : {"ShortTermEquity", "LongTermEquity"}) {
    auto* Chart = Result->findChild<QWidget*>(QLatin1String(Name));
    QVERIFY2(Chart, Name);
    const QImage Image = Chart->grab().toImage();
    int Blue = 0;
    for (int Y = 0; Y < Image.height(); ++Y)
      for (int X = 0; X < Image.width(); ++X)
        if (Image.pixelColor(X, Y) == QColor::fromRgb(qv::SignalCurveColour | 0xFF000000u)) ++Blue;
    QVERIFY2(Blue > 20, Name);
    // The open trades' ring at the last bar, in the baselines' colours at least.
    const qv::TEquityChart Geometry = qv::EquityChart(Name[0] == 'S' ? R.Short : R.Long, "", Chart->width(), Chart->height());
    QVERIFY2(Geometry.Lines[2].OpenEnd, Name);
    const QPoint Ring(static_cast<int>(Geometry.Lines[2].OpenEnd->X) + 3, static_cast<int>(Geometry.Lines[2].OpenEnd->Y));
    bool Grey = false;
    for (int Y = Ring.y() - 1; Y <= Ring.y() + 1; ++Y)
      for (int X = Ring.x() - 1; X <= Ring.x() + 1; ++X)
        Grey = Grey || Image.pixelColor(X, Y).red() < 200;
    QVERIFY2(Grey, Name);
  }
  QVERIFY(FScript->Errors.empty());
}

void BacktestWindowTest::exportWritesOneRowPerBarAndAFailedWriteLosesNothing() {
  LoadExample(*FWindow, 12);
  QVERIFY(StartBacktest(*FWindow));
  TBacktestWindow* Result = RunToTheEnd(*FWindow);
  QVERIFY(Result);
  auto* Export = Result->findChild<QAbstractButton*>(QStringLiteral("ExportCsv"));
  QVERIFY(Export);

  const std::string Path = FFiles + "bars.csv";
  FScript->Files.push_back(Path);
  QTest::mouseClick(Export, Qt::LeftButton);
  QCOMPARE(FScript->SaveDialogs.size(), std::size_t(1));
  QCOMPARE(FScript->SaveDialogs.back().Filter, std::string("CSV (Spreadsheet)|*.CSV"));
  const std::vector<std::string> Lines = qv::ReadTextLines(Path);
  QCOMPARE(Lines.size(), std::size_t(3));  // the heading, bars 10 and 11
  QVERIFY(Lines.front().starts_with("bar,close,short_signal"));
  QVERIFY(Lines[1].starts_with("10,"));
  QCOMPARE(qv::BacktestCsv(Result->Result()), qv::ReadExportText(Path));

  // A folder that does not exist: the error box, and the file written before stays.
  FScript->Files.push_back(FFiles + "missing/bars.csv");
  QTest::mouseClick(Export, Qt::LeftButton);
  QCOMPARE(FScript->Errors.size(), std::size_t(1));
  QVERIFY(QString::fromStdString(FScript->Errors.front()).contains(QStringLiteral("missing/bars.csv")));
  QCOMPARE(qv::ReadTextLines(Path).size(), std::size_t(3));
  // Cancelling the dialog writes nothing.
  QFile::remove(QString::fromStdString(Path));
  FScript->Files.push_back(std::nullopt);
  QTest::mouseClick(Export, Qt::LeftButton);
  QVERIFY(!QFile::exists(QString::fromStdString(Path)));
}

void BacktestWindowTest::scoringAgainTakesTheSpreadAndHorizonOfItsFields() {
  LoadExample(*FWindow, 20);
  QVERIFY(StartBacktest(*FWindow));
  TBacktestWindow* Result = RunToTheEnd(*FWindow);
  QVERIFY(Result);
  const qv::TBacktestResult First = Result->Result();
  auto* Spread = Result->findChild<QDoubleSpinBox*>(QStringLiteral("Spread"));
  auto* Horizon = Result->findChild<QSpinBox*>(QStringLiteral("Horizon"));
  QVERIFY(Spread && Horizon);
  QCOMPARE(Spread->value(), 0.0);
  QCOMPARE(Horizon->value(), 50);

  Spread->setValue(1.5);
  Horizon->setValue(2);
  Result->findChild<QAbstractButton*>(QStringLiteral("ScoreAgain"))->click();
  const qv::TBacktestResult& Again = Result->Result();
  QCOMPARE(Again.Settings.Spread, 1.5);
  QCOMPARE(Again.Settings.Horizon, 2);
  QCOMPARE(Again.Settings.Seed, First.Settings.Seed);
  QCOMPARE(Again.Bars.size(), First.Bars.size());
  QCOMPARE(Again.Short.Signal.Stats.Trades, First.Short.Signal.Stats.Trades);  // the same signals
  QVERIFY(Result->findChild<QLabel*>(QStringLiteral("Description"))->text().contains(QStringLiteral("Spread 1.5 pips, horizon 2 bars")));
  // The tables show the new figures, and only one set of them.
  QCOMPARE(Result->findChildren<QTableWidget*>(QStringLiteral("ShortTermSummary")).size(), 1);
  const auto* Table = Result->findChild<QTableWidget*>(QStringLiteral("ShortTermSummary"));
  const std::vector<qv::TSummaryRow> Rows = qv::SummaryRows(Again.Short);
  for (int Row = 0; Row < Table->rowCount(); ++Row)
    QCOMPARE(Table->item(Row, 0)->text(), QString::fromStdString(Rows[static_cast<std::size_t>(Row)].Values[0]));
  const qv::TBacktestResult Direct = qv::RescoreBacktest(qv::BacktestRequestOf(FWindow->Model()).History, First, 1.5, 2);
  QCOMPARE(Again.Short.Signal.Stats.Pips, Direct.Short.Signal.Stats.Pips);
  QCOMPARE(Again.Long.Signal.Stats.Pips, Direct.Long.Signal.Stats.Pips);
  QCOMPARE(Again.Short.Signal.Equity, Direct.Short.Signal.Equity);

  // Enter in a field scores again with its value.
  Horizon->setFocus();
  Horizon->selectAll();
  QTest::keyClicks(Horizon, QStringLiteral("7"));
  QTest::keyClick(Horizon, Qt::Key_Return);
  QCOMPARE(Result->Result().Settings.Horizon, 7);
  QVERIFY(Result->findChild<QLabel*>(QStringLiteral("Description"))->text().contains(QStringLiteral("horizon 7 bars")));
  QVERIFY(FScript->Errors.empty());
  Result->close();
}

void BacktestWindowTest::itFitsASmallScreenWithItsButtonsInView() {
  LoadExample(*FWindow, 14);  // every trade open: a caveat above each table, the tallest figures
  QVERIFY(StartBacktest(*FWindow));
  TBacktestWindow* Result = RunToTheEnd(*FWindow);
  QVERIFY(Result);
  const QSize Frame(16, 40);  // a window manager's title bar and borders
  const auto Fits = [&](QSize Window, QSize Screen) {
    return Window.width() + Frame.width() <= Screen.width() && Window.height() + Frame.height() <= Screen.height();
  };
  QVERIFY(Fits(Result->sizeHint(), Result->screen()->availableGeometry().size()));

  auto* Scroll = Result->findChild<QScrollArea*>(QStringLiteral("Figures"));
  auto* Chart = Result->findChild<QWidget*>(QStringLiteral("ShortTermEquity"));
  QVERIFY(Scroll && Chart);
  int SmallChart = 0;
  for (const QSize Screen : {QSize(1280, 720), QSize(1920, 1080)}) {
    const QString Name = QStringLiteral("%1x%2").arg(Screen.width()).arg(Screen.height());
    const QSize Size = Result->SizeFor(Screen);
    QVERIFY2(Fits(Size, Screen), qPrintable(Name));
    Result->resize(Size);
    QTRY_COMPARE(Result->size(), Size);
    QCoreApplication::processEvents();
    // The row under the figures is whole inside the window.
    for (const char* Control : {"ExportCsv", "Spread", "Horizon", "ScoreAgain", "Close"}) {
      const auto* Widget = Result->findChild<QWidget*>(QLatin1String(Control));
      QVERIFY2(Widget && Widget->isVisible(), Control);
      QVERIFY2(Result->rect().contains(QRect(Widget->mapTo(Result, QPoint(0, 0)), Widget->size())),
               qPrintable(Name + QLatin1Char(' ') + QLatin1String(Control)));
    }
    QVERIFY2(Chart->height() >= Chart->minimumHeight(), qPrintable(Name));
    if (Screen.height() == 720) {
      SmallChart = Chart->height();
    } else {
      // Where the screen has room, everything is in view at once and the charts are taller.
      QVERIFY(!Scroll->verticalScrollBar()->isVisible());
      QVERIFY2(Chart->height() > SmallChart, qPrintable(QString::number(Chart->height())));
    }
  }
  Result->close();
}

void BacktestWindowTest::cancelShowsNothing() {
  LoadExample(*FWindow, 60);
  TBacktestRun* Run = StartBacktest(*FWindow);
  QVERIFY(Run);
  QSignalSpy Ended(Run, &TBacktestRun::ended);
  // The bar follows the teaching while the GUI thread goes on handling events.
  QTRY_VERIFY_WITH_TIMEOUT(Run->findChild<QProgressBar*>(QStringLiteral("Progress"))->value() > 0, kWait);
  QTest::mouseClick(Run->findChild<QAbstractButton*>(QStringLiteral("Cancel")), Qt::LeftButton);
  QVERIFY(!Run->findChild<QAbstractButton*>(QStringLiteral("Cancel"))->isEnabled());
  QVERIFY(Ended.wait(kWait));
  QTRY_VERIFY(!FWindow->RunningBacktest());
  QVERIFY(FWindow->findChildren<TBacktestWindow*>().isEmpty());
  QVERIFY(FScript->Errors.empty());
}

void BacktestWindowTest::closingTheCalculatorWindowEndsItsBacktest() {
  LoadExample(*FWindow, 60);
  QVERIFY(StartBacktest(*FWindow));
  QTRY_VERIFY_WITH_TIMEOUT(FWindow->RunningBacktest()->Progress() > 0, kWait);
  QPointer<TBacktestRun> Run = FWindow->RunningBacktest();
  FWindow.reset();  // the run is cancelled and waited for; nothing is left behind
  QVERIFY(!Run);
  QCoreApplication::processEvents();
  QVERIFY(FScript->Errors.empty());
}

void BacktestWindowTest::aWindowWithoutHistoryOrWithBadFieldsSaysSo() {
  QVERIFY(!StartBacktest(*FWindow));
  QCOMPARE(FScript->Errors.size(), std::size_t(1));
  QCOMPARE(FScript->Errors.back(), std::string(qv::SNoHistory));
  LoadExample(*FWindow, 14);
  FWindow->Model().StopLossEdit.SetText("abc");
  QVERIFY(!StartBacktest(*FWindow));
  QCOMPARE(FScript->Errors.back(), std::string("'abc' is not a valid integer value."));
}

void BacktestWindowTest::theFileMenuBacktestsTheActiveWindow() {
  qv::TForm1 Form(FOptions);
  Form.show();
  Form.Backtest1->trigger();  // no window: nothing happens
  QVERIFY(FScript->Errors.empty());
  TCalculatorWindow* Window = Form.new1Click();
  LoadExample(*Window, 12);
  Form.Backtest1->trigger();
  QVERIFY(Window->RunningBacktest());
  TBacktestWindow* Result = RunToTheEnd(*Window);
  QVERIFY(Result);
  QCOMPARE(Result->parentWidget(), static_cast<QWidget*>(&Form));
  Result->close();
}

QV_UI_TEST(BacktestWindowTest);

#include "BacktestWindowTest.moc"
