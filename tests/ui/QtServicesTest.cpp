// The Qt services: filter translation, default extension, message and error boxes as shown,
// the file dialogs' remembered folder, filter and choice, throttled event processing and the
// shell.
#include "ui/QtServices.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "UiTest.h"

// QTest data columns and QFETCH need a registered metatype, so the three enums have to be declared
// before they can be used as columns.
Q_DECLARE_METATYPE(qv::TMsgDlgType)
Q_DECLARE_METATYPE(qv::TMsgDlgButtons)
Q_DECLARE_METATYPE(qv::TModalResult)

namespace {

// Counts the events it receives.
class TEventCounter : public QObject {
public:
  int Count = 0;
  // Only QEvent::User events are counted; every event is still passed on to QObject::event.
  bool event(QEvent* Event) override {
    if (Event->type() == QEvent::User) ++Count;
    return QObject::event(Event);
  }
};

// Records the addresses the desktop services are asked to open.
class TUrlRecorder : public QObject {
  Q_OBJECT
public:
  // setUrlHandler calls its handler by method name, so Open has to be a slot; after it is
  // installed, the requests that would have gone to the desktop are recorded here instead.
  QList<QUrl> Urls;
public slots:
  void Open(const QUrl& Url) { Urls << Url; }
};

// Creates an empty file, or empties an existing one; it returns false if the file cannot be opened
// for writing.
bool Touch(const QString& Path) {
  QFile File(Path);
  return File.open(QIODevice::WriteOnly);
}

}  // namespace

class QtServicesTest : public QObject {
  Q_OBJECT

private slots:
  void nameFiltersKeepCaptionsAndMatchBothCases_data();
  void nameFiltersKeepCaptionsAndMatchBothCases();
  void defaultExtensionCompletesBareNames_data();
  void defaultExtensionCompletesBareNames();
  void messageBoxShowsCaptionIconButtonsAndAnswers_data();
  void messageBoxShowsCaptionIconButtonsAndAnswers();
  void errorBoxIsTheApplicationsOwn();
  void openDialogStartsAtTheLastFileAndKeepsTheFilter();
  void openDialogCancelledChangesNothing();
  void saveDialogAddsTheExtensionAndNeverAsksToOverwrite();
  void eventsAreProcessedAtMostOncePerInterval();
  void shellOpensFilesAndAddresses_data();
  void shellOpensFilesAndAddresses();
};

void QtServicesTest::nameFiltersKeepCaptionsAndMatchBothCases_data() {
  QTest::addColumn<QString>("Filter");
  QTest::addColumn<QStringList>("Expected");
  // The caption stays as written, and each pattern is followed by a lower-case copy of itself, in
  // parentheses after the caption.
  QTest::newRow("one") << "SAV (Quorvane)|*.SAV" << QStringList{"SAV (Quorvane) (*.SAV *.sav)"};
  QTest::newRow("several patterns")
      << "All Supported Files|*.CSV;*.XML"
      << QStringList{"All Supported Files (*.CSV *.csv *.XML *.xml)"};
  QTest::newRow("two filters") << "CSV (Metatrader)|*.CSV|TXT (DealBook360)|*.TXT"
                               << QStringList{"CSV (Metatrader) (*.CSV *.csv)",
                                              "TXT (DealBook360) (*.TXT *.txt)"};
  // "*.*" has no letters to lower, so it is not added twice.
  QTest::newRow("already lower case") << "All|*.*" << QStringList{"All (*.*)"};
  // An empty filter string gives no filters at all.
  QTest::newRow("empty") << "" << QStringList{};
}

void QtServicesTest::nameFiltersKeepCaptionsAndMatchBothCases() {
  QFETCH(QString, Filter);
  QFETCH(QStringList, Expected);
  QCOMPARE(qv::NameFilters(Filter.toStdString()), Expected);
}

void QtServicesTest::defaultExtensionCompletesBareNames_data() {
  QTest::addColumn<QString>("Name");
  QTest::addColumn<QString>("DefaultExt");
  QTest::addColumn<QString>("Expected");
  // The default extension may be given as "*.SAV", ".SAV" or "SAV"; all three add ".SAV" to a name
  // that has no extension.
  QTest::newRow("pattern form") << "/t/deal" << "*.SAV" << "/t/deal.SAV";
  QTest::newRow("dot form") << "/t/deal" << ".SAV" << "/t/deal.SAV";
  QTest::newRow("bare form") << "/t/deal" << "SAV" << "/t/deal.SAV";
  QTest::newRow("has an extension") << "/t/deal.txt" << "*.SAV" << "/t/deal.txt";
  QTest::newRow("no default") << "/t/deal" << "" << "/t/deal";
  // The dot in the folder name does not count as an extension, so ".SAV" is still added.
  QTest::newRow("dotted folder") << "/t.d/deal" << "*.SAV" << "/t.d/deal.SAV";
}

void QtServicesTest::defaultExtensionCompletesBareNames() {
  QFETCH(QString, Name);
  QFETCH(QString, DefaultExt);
  QFETCH(QString, Expected);
  QCOMPARE(qv::WithDefaultExt(Name, DefaultExt.toStdString()), Expected);
}

void QtServicesTest::messageBoxShowsCaptionIconButtonsAndAnswers_data() {
  QTest::addColumn<qv::TMsgDlgType>("Type");
  QTest::addColumn<qv::TMsgDlgButtons>("Buttons");
  // The icon and the button are stored as plain ints and converted back to QMessageBox values when
  // compared or clicked.
  QTest::addColumn<int>("Icon");
  QTest::addColumn<int>("Press");
  QTest::addColumn<qv::TModalResult>("Expected");
  using qv::TModalResult, qv::TMsgDlgButtons, qv::TMsgDlgType;
  QTest::newRow("warning ok") << TMsgDlgType::Warning << TMsgDlgButtons::OK
                              << int(QMessageBox::Warning) << int(QMessageBox::Ok)
                              << TModalResult::OK;
  QTest::newRow("error ok") << TMsgDlgType::Error << TMsgDlgButtons::OK
                            << int(QMessageBox::Critical) << int(QMessageBox::Ok)
                            << TModalResult::OK;
  QTest::newRow("information yes") << TMsgDlgType::Information << TMsgDlgButtons::YesNo
                                   << int(QMessageBox::Information) << int(QMessageBox::Yes)
                                   << TModalResult::Yes;
  QTest::newRow("question no") << TMsgDlgType::Confirmation << TMsgDlgButtons::YesNo
                               << int(QMessageBox::Question) << int(QMessageBox::No)
                               << TModalResult::No;
}

void QtServicesTest::messageBoxShowsCaptionIconButtonsAndAnswers() {
  QFETCH(qv::TMsgDlgType, Type);
  QFETCH(qv::TMsgDlgButtons, Buttons);
  QFETCH(int, Icon);
  QFETCH(int, Press);
  QFETCH(qv::TModalResult, Expected);
  // YesNo must offer exactly Yes and No; every other set of buttons in these rows offers only Ok.
  const QMessageBox::StandardButtons Offered =
      Buttons == qv::TMsgDlgButtons::YesNo ? QMessageBox::Yes | QMessageBox::No
                                           : QMessageBox::StandardButtons(QMessageBox::Ok);
  QString Caption, Text;
  int ShownIcon = -1;
  QMessageBox::StandardButtons ShownButtons;
  bool Answered = false;
  qv::test::WhenShown<QMessageBox>(
      [&](QMessageBox* Box) {
        Caption = Box->windowTitle();
        Text = Box->text();
        ShownIcon = Box->icon();
        ShownButtons = Box->standardButtons();
        // Clicking the button chosen by the row closes the box and decides what MessageBox
        // returns.
        Box->button(QMessageBox::StandardButton(Press))->click();
      },
      &Answered);
  qv::TQtServices Services;
  const qv::TModalResult Result =
      Services.MessageBox("Do you want to save data?", "Information", Type, Buttons);
  QVERIFY(Answered);
  QCOMPARE(Result, Expected);
  QCOMPARE(Caption, QStringLiteral("Information"));
  QCOMPARE(Text, QStringLiteral("Do you want to save data?"));
  QCOMPARE(ShownIcon, Icon);
  QCOMPARE(ShownButtons, Offered);
}

void QtServicesTest::errorBoxIsTheApplicationsOwn() {
  QString Caption, Text;
  int Icon = -1;
  QMessageBox::StandardButtons Buttons;
  bool Answered = false;
  qv::test::WhenShown<QMessageBox>(
      [&](QMessageBox* Box) {
        Caption = Box->windowTitle();
        Text = Box->text();
        Icon = Box->icon();
        Buttons = Box->standardButtons();
        Box->accept();
      },
      &Answered);
  qv::TQtServices Services;
  // The error box adds a full stop to the text, uses the application's name as its caption, and
  // offers only Ok with the critical icon.
  Services.ShowException("'abc' is not a valid integer value");
  QVERIFY(Answered);
  QCOMPARE(Caption, QStringLiteral("Quorvane"));
  QCOMPARE(Text, QStringLiteral("'abc' is not a valid integer value."));
  QCOMPARE(Icon, int(QMessageBox::Critical));
  QCOMPARE(Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void QtServicesTest::openDialogStartsAtTheLastFileAndKeepsTheFilter() {
  QTemporaryDir Folder;
  const QDir Dir(Folder.path());
  QVERIFY(Touch(Dir.filePath("old.CSV")) && Touch(Dir.filePath("new.csv")));
  qv::TFileDialog Dialog;
  Dialog.Filter = "CSV (Metatrader)|*.CSV|TXT (DealBook360)|*.TXT|SAV (Quorvane)|*.SAV";
  // FilterIndex counts from 1, so 2 selects the TXT filter, which the dialog has to show as it
  // opens.
  Dialog.FilterIndex = 2;
  Dialog.FileName = Dir.filePath("old.CSV").toStdString();

  QString StartFolder, StartFilter, StartName;
  bool Answered = false;
  qv::test::WhenShown<QFileDialog>(
      [&](QFileDialog* Box) {
        StartFolder = Box->directory().absolutePath();
        StartFilter = Box->selectedNameFilter();
        StartName = Box->findChild<QLineEdit*>("fileNameEdit")->text();
        // Choosing the first filter and another file shows whether both come back into Dialog.
        Box->selectNameFilter("CSV (Metatrader) (*.CSV *.csv)");
        Box->selectFile("new.csv");
        static_cast<QDialog*>(Box)->accept();  // as the Open button does
      },
      &Answered);
  qv::TQtServices Services;
  QVERIFY(Services.ExecuteOpenDialog(Dialog));
  QVERIFY(Answered);
  QCOMPARE(StartFolder, QDir(Folder.path()).absolutePath());
  QCOMPARE(StartFilter, QStringLiteral("TXT (DealBook360) (*.TXT *.txt)"));
  QCOMPARE(StartName, QStringLiteral("old.CSV"));
  QCOMPARE(QString::fromStdString(Dialog.FileName), Dir.absoluteFilePath("new.csv"));
  // The chosen filter goes back as index 1, and the file name as an absolute path.
  QCOMPARE(Dialog.FilterIndex, 1);
}

void QtServicesTest::openDialogCancelledChangesNothing() {
  qv::TFileDialog Dialog;
  Dialog.Filter = "CSV (Metatrader)|*.CSV|SAV (Quorvane)|*.SAV";
  Dialog.FilterIndex = 2;
  Dialog.FileName = "/nowhere/deal.SAV";
  bool Answered = false;
  // Rejecting the dialog makes ExecuteOpenDialog return false and leaves FilterIndex and FileName
  // as they were.
  qv::test::WhenShown<QFileDialog>([](QFileDialog* Box) { Box->reject(); }, &Answered);
  qv::TQtServices Services;
  QVERIFY(!Services.ExecuteOpenDialog(Dialog));
  QVERIFY(Answered);
  QCOMPARE(Dialog.FilterIndex, 2);
  QCOMPARE(Dialog.FileName, std::string("/nowhere/deal.SAV"));
}

void QtServicesTest::saveDialogAddsTheExtensionAndNeverAsksToOverwrite() {
  QTemporaryDir Folder;
  const QDir Dir(Folder.path());
  QVERIFY(Touch(Dir.filePath("kept.SAV")));
  const struct {
    const char* Typed;
    const char* Chosen;
  } Rows[] = {{"deal", "deal.SAV"}, {"kept.SAV", "kept.SAV"}};
  qv::TQtServices Services;
  for (const auto& Row : Rows) {
    qv::TFileDialog Dialog;
    Dialog.Filter = "SAV (Quorvane)|*.SAV";
    Dialog.DefaultExt = "*.SAV";
    Dialog.FileName = Dir.filePath("first.SAV").toStdString();
    bool Answered = false;
    qv::test::WhenShown<QFileDialog>(
        [&](QFileDialog* Box) {
          Box->findChild<QLineEdit*>("fileNameEdit")->setText(Row.Typed);
          static_cast<QDialog*>(Box)->accept();
        },
        &Answered);
    QVERIFY2(Services.ExecuteSaveDialog(Dialog), Row.Typed);
    QVERIFY(Answered);
    // An overwrite question would have been a second modal box that nobody answered.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(QString::fromStdString(Dialog.FileName), Dir.absoluteFilePath(Row.Chosen));
  }
}

void QtServicesTest::eventsAreProcessedAtMostOncePerInterval() {
  TEventCounter Counter;
  const auto PostAndProcess = [&Counter](qv::TQtServices& Services) {
    QCoreApplication::postEvent(&Counter, new QEvent(QEvent::User));
    Services.ProcessMessages();
  };
  // An interval so long that none of the calls that follow falls outside it.
  qv::TQtServices Slow(60 * 60 * 1000);
  PostAndProcess(Slow);
  QCOMPARE(Counter.Count, 1);  // the first call always processes
  PostAndProcess(Slow);
  PostAndProcess(Slow);
  QCOMPARE(Counter.Count, 1);  // within the interval: skipped
  // The two events that were skipped were still queued; delivering them by hand brings the count
  // to 3.
  QCoreApplication::sendPostedEvents(&Counter);
  QCOMPARE(Counter.Count, 3);

  // With a zero interval every call processes events, so each of the three posts is counted: 3 + 3
  // = 6.
  qv::TQtServices Eager(0);
  for (int I = 0; I < 3; ++I) PostAndProcess(Eager);
  QCOMPARE(Counter.Count, 6);
}

void QtServicesTest::shellOpensFilesAndAddresses_data() {
  QTest::addColumn<QString>("Document");
  QTest::addColumn<bool>("Program");          // the desktop has a program for the document
  QTest::addColumn<QList<QUrl>>("Expected");  // what the platform was asked to open
  QTest::addColumn<bool>("Opened");
  // The test program's own executable surely exists, so it serves as a document that is present.
  const QString Existing = QCoreApplication::applicationFilePath();
  QTest::newRow("document") << Existing << true << QList<QUrl>{QUrl::fromLocalFile(Existing)} << true;
  // An existing document with no program for it is not passed on, and ShellOpen returns false.
  QTest::newRow("document without a program") << Existing << false << QList<QUrl>{} << false;
  // A document that does not exist is not opened, even though a program would be found for it.
  QTest::newRow("missing document") << "/opt/quorvane/QuorvaneInstructions.pdf" << true << QList<QUrl>{} << false;
  // An address is passed on even when HasProgramFor says no.
  QTest::newRow("address") << "https://example.org/quorvane" << false
                           << QList<QUrl>{QUrl("https://example.org/quorvane")} << true;
}

void QtServicesTest::shellOpensFilesAndAddresses() {
  QFETCH(QString, Document);
  QFETCH(bool, Program);
  QFETCH(QList<QUrl>, Expected);
  QFETCH(bool, Opened);
  TUrlRecorder Recorder;
  // Installing handlers for both schemes catches every request, so nothing reaches the real
  // desktop.
  for (const char* Scheme : {"file", "https"})
    QDesktopServices::setUrlHandler(Scheme, &Recorder, "Open");
  qv::TQtServices Services;
  // HasProgramFor is replaced by the row's answer, so the result does not depend on the machine
  // running the test.
  Services.HasProgramFor = [Program](const QString&) { return Program; };
  const bool Result = Services.ShellOpen(Document.toStdString());
  // The handlers are removed before the comparisons, since a failing QCOMPARE returns at once and
  // would otherwise leave them installed for later tests.
  for (const char* Scheme : {"file", "https"}) QDesktopServices::unsetUrlHandler(Scheme);
  QCOMPARE(Recorder.Urls, Expected);
  QCOMPARE(Result, Opened);
}

QV_UI_TEST(QtServicesTest);
#include "QtServicesTest.moc"
