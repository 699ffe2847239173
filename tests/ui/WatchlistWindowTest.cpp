// The Watchlist window: rows from the watched exports, sorting, a changed signal marked,
// logged and notified, a vanished file keeping its last result, the list kept between runs,
// and the frame's command that opens it.
#include "ui/WatchlistWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "UiTest.h"
#include "calculator/NeuralNetExtend.h"
#include "files/Options.h"
#include "rtl/AppServices.h"
#include "support/ScriptedServices.h"
#include "ui/Artwork.h"
#include "ui/CalculatorWindow.h"
#include "ui/MainWindow.h"

using qv::TWatchColumn;
using qv::TWatchlistWindow;

namespace {

// Milliseconds, given as the timeout of every QTRY_*_WITH_TIMEOUT below.
constexpr int kWait = 60000;  // a bound for a failing test, not a speed target

// A Metatrader CSV of 30 bars moving by Step from Start: rising bars give Buy, falling Sell.
std::string Bars(double Step, double Start) {
  // Bar i is stamped at hour i / 4 and minute i % 4 * 15 with no zero padding, so bar 0 reads
  // "0:0" and bar 29 reads "7:15". With Step 0.001 and Start 1.08 the last close is 1.08 + 29 *
  // 0.001 = 1.1090. With Step -0.001 and Start 1.2 it is 1.1710.
  std::string Text;
  for (int i = 0; i < 30; ++i) {
    const double P = Start + Step * i;
    // Each line holds date, time, P, 1, 1, P and 100, so the sixth field, which the window shows
    // as the last price, is P with four decimals.
    Text += "2024.03.05," + std::to_string(i / 4) + ":" + std::to_string(i % 4 * 15) + "," +
            QString::number(P, 'f', 4).toStdString() + ",1,1," + QString::number(P, 'f', 4).toStdString() + ",100\n";
  }
  return Text;
}

}  // namespace

// Qt Test calls init before and cleanup after every private slot, so each test starts with a new
// temporary folder, new scripted services and no notifications.
class WatchlistWindowTest : public QObject {
  Q_OBJECT

private slots:
  void init();
  void cleanup();
  void rowsShowEachFilesSignalsAndSortByAColumn();
  void aChangedSignalIsMarkedLoggedAndNotifiedUnlessSwitchedOff();
  void aVanishedFileKeepsItsLastResultAndSaysWhy();
  void theListComesBackAtTheNextStart();
  void theFramesCommandOpensOneWatchlistAndARowOpensInACalculator();
  void theRecordColumnFollowsTheFileBarByBar();

private:
  std::string Write(const std::string& Name, const std::string& Text);
  std::unique_ptr<TWatchlistWindow> NewWindow();
  // The text of a column in the row of the named instrument, -1 when there is none.
  static int RowOf(const TWatchlistWindow& W, const QString& Instrument);
  // Gives "<no row>" when the instrument has no row, so a failing QCOMPARE prints that text
  // instead of dereferencing a null item.
  static QString Cell(const TWatchlistWindow& W, const QString& Instrument, TWatchColumn Column);
  // Waits until every row has signals.
  static bool AllComputed(const TWatchlistWindow& W);

  // Holds the exports, the options file SYS and the Watchlist file, all removed when the folder is
  // reset.
  std::unique_ptr<QTemporaryDir> FFolder;
  std::unique_ptr<qv::TScriptedServices> FScript;
  // Built on a reference to *FScript, which is why cleanup resets the guard before the scripted
  // services.
  std::unique_ptr<qv::TServicesGuard> FGuard;
  std::string FFiles;
  // Filled by the ShowNotification hook that NewWindow installs, in place of a real notification.
  std::vector<std::pair<QString, QString>> FNotes;  // notifications shown
};

void WatchlistWindowTest::init() {
  FFolder = std::make_unique<QTemporaryDir>();
  // Ends in "/", so Write and NewWindow append bare file names to it.
  FFiles = QDir(FFolder->path()).absolutePath().toStdString() + "/";
  FScript = std::make_unique<qv::TScriptedServices>();
  FGuard = std::make_unique<qv::TServicesGuard>(*FScript);
  FNotes.clear();
  qv::SaveRecordBars(qv::MinRecordBars, FFiles + "SYS");  // the shortest record beside every row's signals
}

void WatchlistWindowTest::cleanup() {
  FGuard.reset();
  FScript.reset();
  FFolder.reset();
}

std::string WatchlistWindowTest::Write(const std::string& Name, const std::string& Text) {
  QFile File(QString::fromStdString(FFiles + Name));
  // On a failed open nothing is written and an empty path is returned. Truncate makes every call
  // replace the whole content, which the window then sees as a new content.
  if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
  File.write(Text.data(), static_cast<qint64>(Text.size()));
  return FFiles + Name;
}

std::unique_ptr<TWatchlistWindow> WatchlistWindowTest::NewWindow() {
  // Every window of a test is built on the same Watchlist and SYS files. That is what lets a later
  // window find the list an earlier one left.
  auto W = std::make_unique<TWatchlistWindow>(FFiles + "Watchlist", FFiles + "SYS");
  W->Seed = 1;
  W->ShowNotification = [this](const QString& Title, const QString& Text) { FNotes.emplace_back(Title, Text); };
  W->show();
  return W;
}

int WatchlistWindowTest::RowOf(const TWatchlistWindow& W, const QString& Instrument) {
  // Searches by the Instrument text and not by row number, so it still finds a row after the table
  // has been sorted.
  for (int Row = 0; Row < W.Table->rowCount(); ++Row)
    if (W.Table->item(Row, static_cast<int>(TWatchColumn::Instrument))->text() == Instrument) return Row;
  return -1;
}

QString WatchlistWindowTest::Cell(const TWatchlistWindow& W, const QString& Instrument, TWatchColumn Column) {
  const int Row = RowOf(W, Instrument);
  return Row < 0 ? QStringLiteral("<no row>") : W.Table->item(Row, static_cast<int>(Column))->text();
}

bool WatchlistWindowTest::AllComputed(const TWatchlistWindow& W) {
  // Computed means every row holds a Result and the window is no longer Busy; both must hold.
  for (const qv::TWatchRow& Row : W.List().Rows())
    if (!Row.Result) return false;
  return !W.Busy();
}

void WatchlistWindowTest::rowsShowEachFilesSignalsAndSortByAColumn() {
  const std::string Up = Write("UP-M15.csv", Bars(0.001, 1.08));
  const std::string Down = Write("DOWN-H1.csv", Bars(-0.001, 1.2));
  auto W = NewWindow();
  // Up is given twice, yet the table gets two rows: a file already listed adds no second row.
  W->AddFiles({Up, Down, Up});
  QCOMPARE(W->Table->rowCount(), 2);
  QTRY_VERIFY_WITH_TIMEOUT(AllComputed(*W), kWait);

  struct Row {
    const char* Instrument;
    const char* TimeFrame;
    const char* LastPrice;
    int Kind;
  };
  // LastPrice follows from Bars: 1.08 + 0.029 gives "1.1090" and 1.2 - 0.029 gives "1.1710". Bar
  // 29 is stamped 7:15, hence the LastTime below.
  for (const Row& R : {Row{"UP", "15 Min", "1.1090", qv::SignalKind::Buy}, Row{"DOWN", "1 Hour", "1.1710", qv::SignalKind::Sell}}) {
    const QString Name = QString::fromLatin1(R.Instrument);
    QCOMPARE(Cell(*W, Name, TWatchColumn::TimeFrame), QString::fromLatin1(R.TimeFrame));
    QCOMPARE(Cell(*W, Name, TWatchColumn::LastPrice), QString::fromLatin1(R.LastPrice));
    QCOMPARE(Cell(*W, Name, TWatchColumn::LastTime), QStringLiteral("2024.03.05 7:15"));
    for (const TWatchColumn Column : {TWatchColumn::Short, TWatchColumn::Long}) {
      QCOMPARE(Cell(*W, Name, Column), QString::fromLatin1(qv::SignalKindName(R.Kind)));
      QCOMPARE(W->Table->item(RowOf(*W, Name), static_cast<int>(Column))->background().color(), qv::SignalColour(R.Kind));
    }
    // The text begins with "Buy " on the falling DOWN row too, not only on UP.
    QVERIFY(Cell(*W, Name, TWatchColumn::ShortPercent).startsWith(QStringLiteral("Buy ")));
    QVERIFY(!Cell(*W, Name, TWatchColumn::ShortStopLoss).isEmpty());
    QVERIFY(!Cell(*W, Name, TWatchColumn::Calculated).isEmpty());
    QCOMPARE(Cell(*W, Name, TWatchColumn::Status), QStringLiteral("OK"));
  }
  QVERIFY(W->Log->toPlainText().contains(QStringLiteral("UP  Short term Buy, long term Buy")));

  // Sorting by a column orders the rows by it, numbers as numbers, both ways.
  struct Sort {
    TWatchColumn Column;
    Qt::SortOrder Order;
    const char* First;
  };
  // DOWN sorts before UP by name. UP's 1.1090 is below DOWN's 1.1710, so ascending price puts UP
  // first. Descending by time frame puts DOWN ("1 Hour") before UP ("15 Min").
  for (const Sort& S : {Sort{TWatchColumn::Instrument, Qt::AscendingOrder, "DOWN"},
                        Sort{TWatchColumn::Instrument, Qt::DescendingOrder, "UP"},
                        Sort{TWatchColumn::LastPrice, Qt::AscendingOrder, "UP"},
                        Sort{TWatchColumn::LastPrice, Qt::DescendingOrder, "DOWN"},
                        Sort{TWatchColumn::TimeFrame, Qt::DescendingOrder, "DOWN"}}) {
    W->Table->sortByColumn(static_cast<int>(S.Column), S.Order);
    QCOMPARE(W->Table->item(0, static_cast<int>(TWatchColumn::Instrument))->text(), QString::fromLatin1(S.First));
    // FileOfRow follows the sorted order, so row 0 maps to the file of whichever instrument was
    // sorted first.
    QCOMPARE(W->FileOfRow(0), S.First == std::string("UP") ? Up : Down);
  }
}

void WatchlistWindowTest::aChangedSignalIsMarkedLoggedAndNotifiedUnlessSwitchedOff() {
  const std::string Up = Write("EURUSD-M15.csv", Bars(0.001, 1.08));
  auto W = NewWindow();
  W->AddFiles({Up});
  QTRY_VERIFY_WITH_TIMEOUT(AllComputed(*W), kWait);
  QCOMPARE(Cell(*W, "EURUSD", TWatchColumn::Short), QStringLiteral("Buy"));
  QVERIFY(FNotes.empty());  // the first result is no change

  // Rewriting the watched file with falling bars triggers a new computation with no further call,
  // so the test only polls the cell.
  Write("EURUSD-M15.csv", Bars(-0.001, 1.2));
  QTRY_COMPARE_WITH_TIMEOUT(Cell(*W, "EURUSD", TWatchColumn::Short), QStringLiteral("Sell"), kWait);
  QCOMPARE(Cell(*W, "EURUSD", TWatchColumn::Status), QStringLiteral("Signal changed"));
  // The table holds one row here, so row 0 column 0 is the EURUSD row.
  QVERIFY(W->Table->item(0, 0)->font().bold());
  QVERIFY(W->Log->toPlainText().contains(QStringLiteral("EURUSD  Short term Buy -> Sell, Long term Buy -> Sell")));
  QCOMPARE(FNotes.size(), std::size_t(1));
  QCOMPARE(FNotes[0].first, QStringLiteral("Quorvane: EURUSD"));
  QCOMPARE(FNotes[0].second, QStringLiteral("EURUSD  Short term Buy -> Sell, Long term Buy -> Sell"));

  // With notifications off, the change below is still logged but FNotes keeps its single entry.
  W->NotifyBox->setChecked(false);
  Write("EURUSD-M15.csv", Bars(0.001, 1.08));
  QTRY_COMPARE_WITH_TIMEOUT(Cell(*W, "EURUSD", TWatchColumn::Short), QStringLiteral("Buy"), kWait);
  QVERIFY(W->Log->toPlainText().contains(QStringLiteral("EURUSD  Short term Sell -> Buy")));
  QCOMPARE(FNotes.size(), std::size_t(1));
}

void WatchlistWindowTest::aVanishedFileKeepsItsLastResultAndSaysWhy() {
  const std::string Up = Write("GOLD-D1.csv", Bars(0.001, 1.08));
  auto W = NewWindow();
  W->AddFiles({Up});
  QTRY_VERIFY_WITH_TIMEOUT(AllComputed(*W), kWait);
  QVERIFY(QFile::remove(QString::fromStdString(Up)));
  QTRY_COMPARE_WITH_TIMEOUT(Cell(*W, "GOLD", TWatchColumn::Status), QStringLiteral("File not found."), kWait);
  QCOMPARE(Cell(*W, "GOLD", TWatchColumn::Short), QStringLiteral("Buy"));
  QCOMPARE(Cell(*W, "GOLD", TWatchColumn::LastPrice), QStringLiteral("1.1090"));
  QVERIFY(W->Log->toPlainText().contains(QStringLiteral("GOLD  File not found.")));

  // Half of a new content is never shown: the row waits for the whole file.
  const std::string Falling = Bars(-0.001, 1.2);
  // Half the text plus five bytes stops in the middle of a line. After 1200 ms the row still
  // reports the missing file rather than a partial result.
  Write("GOLD-D1.csv", Falling.substr(0, Falling.size() / 2 + 5));
  QTest::qWait(1200);
  QCOMPARE(Cell(*W, "GOLD", TWatchColumn::Status), QStringLiteral("File not found."));
  Write("GOLD-D1.csv", Falling);
  QTRY_COMPARE_WITH_TIMEOUT(Cell(*W, "GOLD", TWatchColumn::Short), QStringLiteral("Sell"), kWait);
  QCOMPARE(Cell(*W, "GOLD", TWatchColumn::LastPrice), QStringLiteral("1.1710"));
}

void WatchlistWindowTest::theListComesBackAtTheNextStart() {
  const std::string A = Write("EURUSD-M15.csv", Bars(0.001, 1.08));
  // An empty file whose name gives no instrument; ChooseInstrument then names its row "Gold".
  const std::string B = Write("export.txt", "");
  {
    auto W = NewWindow();
    W->AddFiles({A, B});
    W->ChooseInstrument(B, "Gold");
    W->NotifyBox->setChecked(false);
  }
  auto W = NewWindow();
  QCOMPARE(W->Table->rowCount(), 2);
  QCOMPARE(Cell(*W, "Gold", TWatchColumn::Instrument), QStringLiteral("Gold"));
  QCOMPARE(Cell(*W, "EURUSD", TWatchColumn::Instrument), QStringLiteral("EURUSD"));
  QVERIFY(!W->NotifyBox->isChecked());
  QTRY_COMPARE_WITH_TIMEOUT(Cell(*W, "EURUSD", TWatchColumn::Short), QStringLiteral("Buy"), kWait);

  W->Table->selectRow(RowOf(*W, "Gold"));
  // The removal is kept in the Watchlist file, so the window built next lists only A.
  W->RemoveSelected();
  auto Again = NewWindow();
  QCOMPARE(Again->Table->rowCount(), 1);
  QCOMPARE(Again->FileOfRow(0), A);
}

void WatchlistWindowTest::theFramesCommandOpensOneWatchlistAndARowOpensInACalculator() {
  // WatchlistFile is set before the command is triggered, so the watchlist the frame opens uses
  // this test's folder.
  qv::TForm1 Frame(FFiles + "SYS");
  Frame.WatchlistFile = FFiles + "Watchlist";
  Frame.show();
  QCOMPARE(Frame.Watchlist1->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
  Frame.Watchlist1->trigger();
  TWatchlistWindow* W = Frame.Watchlist();
  QVERIFY(W);
  // A second trigger brings back the same window rather than opening another, leaving one MDI
  // subwindow.
  Frame.Watchlist1->trigger();
  QCOMPARE(Frame.Watchlist(), W);
  QCOMPARE(Frame.MdiArea()->subWindowList().size(), 1);
  // Wide enough for its columns, or as wide as the frame allows.
  const QWidget* Sub = W->parentWidget();
  // The subwindow is 1100 plus its frame around the watchlist, capped at the MDI viewport's width.
  QCOMPARE(Sub->width(), std::min(Frame.MdiArea()->viewport()->width(), 1100 + Sub->width() - W->width()));
  QVERIFY(Sub->width() > 600);

  W->Seed = 1;
  W->AddFiles({Write("EURUSD-M15.csv", Bars(0.001, 1.08))});
  QTRY_VERIFY_WITH_TIMEOUT(AllComputed(*W), kWait);
  W->OpenRow(0);
  QCOMPARE(Frame.CalculatorWindows().size(), std::size_t(1));
  const qv::TfrmNeuralNetExtend& Loaded = Frame.CalculatorWindows().front()->Model();
  // All 30 bars of the row's file are loaded into the calculator, and Edit(10) holds the same last
  // price as the row.
  QCOMPARE(Loaded.Memo5.Count(), 30);
  QCOMPARE(QString::fromStdString(Loaded.Edit(10).Text()).trimmed(), Cell(*W, "EURUSD", TWatchColumn::LastPrice));
}

void WatchlistWindowTest::theRecordColumnFollowsTheFileBarByBar() {
  // Thirty bars rising 10 pips each: on the last ten (the options of the test) the signals were
  // right every time, as the last move and always Buy were.
  const std::string Text = Bars(0.001, 1.08);
  const std::string File = Write("RISE-M15.csv", Text);
  auto W = NewWindow();
  W->AddFiles({File});
  QTRY_VERIFY_WITH_TIMEOUT(AllComputed(*W), kWait);
  const QString Known = QStringLiteral("Short 100% of 10, long 100% of 10: beats chance, not the baselines");
  QCOMPARE(Cell(*W, "RISE", TWatchColumn::Record), Known);
  // Reads the first row afresh at every call, so after the file changes it sees the new Result.
  const auto RecordOf = [&] { return W->List().Rows().front().Result->Record; };
  QVERIFY(RecordOf());
  // To is the index of the newest bar counted from 0, so 29 for 30 bars, and all ten recorded bars
  // were taught.
  QCOMPARE(RecordOf()->To, 29);
  QCOMPARE(RecordOf()->Taught, 10);
  QVERIFY(W->Table->item(0, static_cast<int>(TWatchColumn::Record))->toolTip().contains(QStringLiteral("Last 10 bars")));

  // The platform appends a bar: the bar before it now has a later one, and only it is taught.
  Write("RISE-M15.csv", Text + "2024.03.05,7:30,1.1100,1,1,1.1100,100\n");
  QTRY_COMPARE_WITH_TIMEOUT(RecordOf()->To, 30, kWait);
  QCOMPARE(RecordOf()->From, 21);
  QCOMPARE(RecordOf()->Taught, 1);
  QCOMPARE(Cell(*W, "RISE", TWatchColumn::Record), Known);
}

// Adds the class to TestClasses, so UiTestMain's main runs it with the other window tests.
QV_UI_TEST(WatchlistWindowTest);

#include "WatchlistWindowTest.moc"
