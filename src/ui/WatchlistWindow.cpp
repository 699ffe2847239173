/*
 * Shows a watchlist of export files as a sortable table above a log of changes, and rescans files
 * when they change. LookNow is called by a polling timer, by QFileSystemWatcher notifications and
 * once more shortly after each notification; it turns each change into a TScanRead queued in
 * FPending, replacing an older read of the same file. StartPending moves the queue to FRunning and
 * scans it on one worker thread at a time; the worker posts its results back to the GUI thread,
 * where TakeResults applies them to FList, logs and notifies, redraws and starts anything queued
 * meanwhile. Every edit of the list is saved by Keep and followed by WatchFiles and ShowRows.
 */
#include "ui/WatchlistWindow.h"

#include "files/ExportFormats.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

#include "backtest/Report.h"
#include "files/ExportFormats.h"
#include "files/Options.h"
#include "rtl/SysUtils.h"
#include "ui/Artwork.h"
#include "ui/Commands.h"

namespace qv {

namespace {

constexpr int SortRole = Qt::UserRole + 1;  // what a cell sorts by, when not its text
constexpr int FileRole = Qt::UserRole + 2;  // the file of the row, on its instrument cell
// A look after the system reported a change, once the file may have come to rest.
constexpr int SecondLookMs = static_cast<int>(RestTime.count()) + 20;
constexpr int PollMs = 500;  // the fallback for folders whose changes the system does not report

// Indexed by TWatchColumn, so the titles follow the enum's order; the second "Predicted", "Stop
// loss" and "Take profit" belong to the long term.
const std::array<const char*, static_cast<std::size_t>(TWatchColumn::Count)> ColumnTitles = {
    "Instrument", "Time frame", "Last price", "Last bar", "Short term", "Short term %", "Predicted",
    "Stop loss", "Take profit", "Long term", "Long term %", "Predicted", "Stop loss", "Take profit",
    "Record", "Calculated", "Status"};

QString Text(const std::string& S) { return QString::fromStdString(S); }

// A cell that sorts by its SortRole value (a number or a time) when it has one.
class TSortItem : public QTableWidgetItem {
public:
  using QTableWidgetItem::QTableWidgetItem;
  // Two cells with sort values compare those values; a cell with a sort value and one without put
  // the one without first; two without compare their texts.
  bool operator<(const QTableWidgetItem& Other) const override {
    const QVariant Mine = data(SortRole), Theirs = Other.data(SortRole);
    if (Mine.isValid() && Theirs.isValid()) return QVariant::compare(Mine, Theirs) == QPartialOrdering::Less;
    if (Mine.isValid() != Theirs.isValid()) return Theirs.isValid();  // empty cells first
    return QTableWidgetItem::operator<(Other);
  }
};

// A file counts as an export when some export format claims its name.
bool IsExport(const QString& Name) { return ExportFormatOf(Name.toStdString()) != nullptr; }

// The open dialog's filter of the exports: every extension a format reads, in both cases.
QString ExportsFilter() {
  QStringList Patterns;
  for (const TExportFormat& Format : ExportFormats()) {
    const QString Extension = QString::fromUtf8(Format.Extension.data(), qsizetype(Format.Extension.size()));
    // An extension X adds the pattern for X in lower case, then for X as the format stores it.
    Patterns << QLatin1Char('*') + Extension.toLower() << QLatin1Char('*') + Extension;
  }
  return QStringLiteral("Exports (%1)").arg(Patterns.join(QLatin1Char(' ')));
}

// The signal of a series in its cell: its kind, with the consensus share of several trainings.
QString SignalCell(const TScanSeries& S) {
  if (S.NoData) return QStringLiteral("no data");
  QString Cell = QString::fromLatin1(SignalKindName(S.Decision.Kind));
  // With several trainings the kind is followed by how many runs gave the consensus kind over the
  // number of runs, as in "3/5".
  if (S.Consensus.Runs > 0)
    Cell += QStringLiteral(" %1/%2").arg(S.Consensus.Count[static_cast<std::size_t>(S.Consensus.Kind)]).arg(S.Consensus.Runs);
  return Cell;
}

}  // namespace

TWatchlistWindow::TWatchlistWindow(std::string ListFile, std::string OptionsFile, QWidget* Parent)
    : QWidget(Parent), FListFile(std::move(ListFile)), FOptionsFile(std::move(OptionsFile)) {
  setObjectName(QStringLiteral("WatchlistWindow"));
  setWindowTitle(QStringLiteral("Watchlist"));

  auto* Layout = new QVBoxLayout(this);
  Layout->addLayout(BuildCommandRow());
  Layout->addWidget(BuildTableAndLog());
  SetUpChoosersAndTray();
  // The list is loaded and the box set before the box is connected, so showing the saved flag does
  // not call SetNotify and save again.
  FList.Load(FListFile);
  NotifyBox->setChecked(FList.Notify);
  connect(NotifyBox, &QCheckBox::toggled, this, [this](bool On) { RunCommand([&] { SetNotify(On); }); });
  WatchFiles();
  ShowRows();
  // Looking starts last; the timer's first look comes PollMs after construction.
  StartLooking();
  resize(1100, 420);
}

QHBoxLayout* TWatchlistWindow::BuildCommandRow() {
  struct TCommandButton {
    const char* Caption;
    const char* Name;
    // A captureless lambda, so each command fits a plain function pointer.
    void (*Command)(TWatchlistWindow*);
  };
  const TCommandButton CommandButtons[] = {
      {"Add files...", "AddFilesButton",
       [](TWatchlistWindow* W) {
         // An unset chooser makes the button do nothing; a cancelled folder choice returns an
         // empty string and adds nothing.
         if (W->ChooseFiles) W->AddFiles(W->ChooseFiles());
       }},
      {"Add folder...", "AddFolderButton",
       [](TWatchlistWindow* W) {
         if (!W->ChooseFolder) return;
         if (const std::string Folder = W->ChooseFolder(); !Folder.empty()) W->AddFolder(Folder);
       }},
      {"Remove", "RemoveButton", [](TWatchlistWindow* W) { W->RemoveSelected(); }},
  };
  auto* Row = new QHBoxLayout;
  for (const TCommandButton& Button : CommandButtons) {
    auto* B = new QPushButton(QString::fromLatin1(Button.Caption), this);
    B->setObjectName(QLatin1String(Button.Name));
    // Each click runs its command through RunCommand, like the other handlers of this window.
    connect(B, &QPushButton::clicked, this, [this, Command = Button.Command] { RunCommand([this, Command] { Command(this); }); });
    Row->addWidget(B);
  }
  NotifyBox = new QCheckBox(QStringLiteral("Desktop notifications"), this);
  NotifyBox->setObjectName(QStringLiteral("NotifyBox"));
  Row->addStretch();
  Row->addWidget(NotifyBox);
  return Row;
}

QSplitter* TWatchlistWindow::BuildTableAndLog() {
  // The table above, three times as tall as the log of changes below it.
  auto* Split = new QSplitter(Qt::Vertical, this);
  // The column count comes from TWatchColumn::Count, and ColumnTitles is indexed by the same enum.
  Table = new QTableWidget(0, static_cast<int>(TWatchColumn::Count), Split);
  Table->setObjectName(QStringLiteral("WatchTable"));
  QStringList Titles;
  for (const char* Title : ColumnTitles) Titles << QString::fromLatin1(Title);
  Table->setHorizontalHeaderLabels(Titles);
  Table->setSelectionBehavior(QAbstractItemView::SelectRows);
  Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Table->verticalHeader()->setVisible(false);
  Table->horizontalHeader()->setStretchLastSection(true);
  // Sorting starts by instrument; ShowRows turns it off while it fills the cells and back on
  // after.
  Table->setSortingEnabled(true);
  Table->sortByColumn(static_cast<int>(TWatchColumn::Instrument), Qt::AscendingOrder);
  // A double-click goes through OpenRow, which acknowledges the row before opening its file.
  connect(Table, &QTableWidget::cellDoubleClicked, this, [this](int Row, int) { RunCommand([&] { OpenRow(Row); }); });
  Log = new QPlainTextEdit(Split);
  Log->setObjectName(QStringLiteral("WatchLog"));
  Log->setReadOnly(true);
  // The log keeps at most 5000 lines; the oldest are dropped as new ones come.
  Log->setMaximumBlockCount(5000);
  Split->setStretchFactor(0, 3);
  Split->setStretchFactor(1, 1);
  return Split;
}

void TWatchlistWindow::SetUpChoosersAndTray() {
  // The choosers are assignable members; ChooseFiles returns an empty list when the dialog is
  // cancelled.
  ChooseFiles = [this] {
    std::vector<std::string> Files;
    for (const QString& Name : QFileDialog::getOpenFileNames(this, QStringLiteral("Add exports"), QString(),
                                                              ExportsFilter()))
      Files.push_back(Name.toStdString());
    return Files;
  };
  ChooseFolder = [this] { return QFileDialog::getExistingDirectory(this, QStringLiteral("Add a folder of exports")).toStdString(); };
  // Without a system tray no icon is made, and ShowNotification then shows nothing.
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    FTray = new QSystemTrayIcon(QIcon(Picture(TArtPicture::AppIcon, devicePixelRatioF())), this);
    FTray->setToolTip(QStringLiteral("Quorvane watchlist"));
    FTray->show();
  }
  ShowNotification = [this](const QString& Title, const QString& Message) {
    if (FTray) FTray->showMessage(Title, Message, QSystemTrayIcon::Information, 10000);
  };
}

void TWatchlistWindow::StartLooking() {
  connect(&FPoll, &QTimer::timeout, this, [this] { RunCommand([this] { LookNow(); }); });
  FPoll.start(PollMs);
  connect(&FSystemWatch, &QFileSystemWatcher::fileChanged, this, [this](const QString& Path) {
    // A file replaced by a rename leaves the watcher: follow the new one.
    if (!FSystemWatch.files().contains(Path) && QFileInfo::exists(Path)) FSystemWatch.addPath(Path);
    // The immediate look may find a file still being written; the delayed one below looks again.
    RunCommand([this] { LookNow(); });
    QTimer::singleShot(SecondLookMs, this, [this] { RunCommand([this] { LookNow(); }); });
  });
}

TWatchlistWindow::~TWatchlistWindow() {
  // A running scan sees the stop request and returns without posting results; the join waits for
  // it before the members it reads are destroyed.
  FStop.request_stop();
  if (FWorker.joinable()) FWorker.join();
}

TScanSettings TWatchlistWindow::Settings() const {
  TScanSettings S;
  // An empty FOptionsFile falls back to OptionsFileName() for the trainings and record bars, while
  // S.OptionsFile keeps the name as given.
  S.Runs = LoadTrainingsPerSignal(FOptionsFile.empty() ? OptionsFileName() : FOptionsFile);
  S.Seed = Seed;
  S.OptionsFile = FOptionsFile;
  S.RecordBars = LoadRecordBars(FOptionsFile.empty() ? OptionsFileName() : FOptionsFile);
  return S;
}

void TWatchlistWindow::Keep() {
  // The box is read again here so that the saved flag matches what is shown.
  FList.Notify = NotifyBox->isChecked();
  FList.Save(FListFile);
}

void TWatchlistWindow::WatchFiles() {
  // The file watch keeps the list's order; a file that stays keeps what it has taken.
  std::vector<std::string> Files;
  for (const TWatchRow& Row : FList.Rows()) Files.push_back(Row.File);
  // Walks backwards so that FWatch.Remove(i) never shifts an index not yet visited; files new to
  // the list are then added in list order after those kept.
  for (std::size_t i = FWatch.Files().size(); i-- > 0;)
    if (std::find(Files.begin(), Files.end(), FWatch.Files()[i]) == Files.end()) FWatch.Remove(i);
  for (const std::string& File : Files)
    if (std::find(FWatch.Files().begin(), FWatch.Files().end(), File) == FWatch.Files().end()) FWatch.Add(File);
  // The system watcher is rebuilt from scratch with only the files that exist now; one that
  // appears later is found by polling.
  if (!FSystemWatch.files().isEmpty()) FSystemWatch.removePaths(FSystemWatch.files());
  QStringList Paths;
  for (const std::string& File : Files)
    if (QFileInfo::exists(Text(File))) Paths << Text(File);
  if (!Paths.isEmpty()) FSystemWatch.addPaths(Paths);
}

void TWatchlistWindow::AddFiles(const std::vector<std::string>& Files) {
  bool Added = false;
  // FList.Add is called before the or, so every file is tried even after one was added; when none
  // is added nothing is saved or redrawn.
  for (const std::string& File : Files) Added = FList.Add(File) || Added;
  if (!Added) return;
  Keep();
  WatchFiles();
  ShowRows();
  // Looks at once, so the new rows get results without waiting for the timer.
  LookNow();
}

void TWatchlistWindow::AddFolder(const std::string& Folder) {
  std::vector<std::string> Files;
  const QDir Dir(Text(Folder));
  // Only regular files directly in the folder, in name order, that IsExport accepts; subfolders
  // are not searched.
  for (const QFileInfo& Info : Dir.entryInfoList(QDir::Files, QDir::Name))
    if (IsExport(Info.fileName())) Files.push_back(Info.absoluteFilePath().toStdString());
  AddFiles(Files);
}

void TWatchlistWindow::RemoveSelected() {
  std::vector<std::string> Files;
  // Selected rows are turned into files before FList changes; the table is rebuilt only in
  // ShowRows, so a row's FileRole still names its file whatever the sort order.
  for (const QModelIndex& Index : Table->selectionModel()->selectedRows()) Files.push_back(FileOfRow(Index.row()));
  for (const std::string& File : Files)
    if (const auto Index = FList.IndexOf(File)) FList.Remove(*Index);
  // Reads still queued for removed files are dropped; a scan already running for them still
  // finishes.
  std::erase_if(FPending, [&](const TScanRead& Read) { return !FList.IndexOf(Read.Input.File); });
  Keep();
  WatchFiles();
  ShowRows();
}

void TWatchlistWindow::SetNotify(bool Notify) {
  // Setting the box to a different value fires toggled, which calls SetNotify again with the box
  // now matching, so that call only saves.
  if (NotifyBox->isChecked() != Notify) NotifyBox->setChecked(Notify);
  Keep();
}

void TWatchlistWindow::ChooseInstrument(const std::string& File, const std::string& Instrument) {
  if (const auto Index = FList.IndexOf(File)) FList.SetInstrument(*Index, Instrument);
  Keep();
  ShowRows();
}

void TWatchlistWindow::LookNow() {
  // The settings are read from the options file only when a file has something new.
  std::optional<TScanSettings> Kept;
  // The options are read on the first call only; later calls in the same look reuse Kept.
  const auto S = [&]() -> const TScanSettings& {
    if (!Kept) Kept = Settings();
    return *Kept;
  };
  const std::vector<TFileChange> Changes =
      FWatch.Look([&](const std::string& File, TTextLineReader& Lines) { return ScanReader(S())(File, Lines); });
  if (Changes.empty()) return;
  for (const TFileChange& Change : Changes) {
    // A change carries the index of its file in FWatch.Files(), which WatchFiles keeps in list
    // order.
    const std::string& File = FWatch.Files()[Change.Index];
    TScanRead Read = ScanReadOf(File, Change, S());
    // A newer content replaces one that still waits.
    const auto Waiting = std::find_if(FPending.begin(), FPending.end(),
                                      [&](const TScanRead& R) { return R.Input.File == File; });
    if (Waiting != FPending.end()) *Waiting = std::move(Read);
    else FPending.push_back(std::move(Read));
  }
  // While a scan runs this does nothing, and the queued reads wait for TakeResults.
  StartPending();
}

bool TWatchlistWindow::Busy() const { return FRunningNow.load() || !FPending.empty(); }

void TWatchlistWindow::StartPending() {
  // One worker at a time: while FRunningNow is set, new reads only accumulate in FPending.
  if (FRunningNow.load() || FPending.empty()) return;
  if (FWorker.joinable()) FWorker.join();
  FRunning = std::move(FPending);
  // A moved-from vector is valid but unspecified, so it is cleared explicitly.
  FPending.clear();
  FRunningNow = true;
  // The record book is made on first use with Seed and kept for later scans of this window.
  if (!FRecords) FRecords = std::make_unique<TRecordBook>(Seed);
  // Settings are read on the GUI thread while the worker is made and copied into it, as is the
  // stop token; the worker reads FRunning, which the GUI thread leaves alone until TakeResults
  // clears it.
  FWorker = std::jthread([this, S = Settings(), Stop = FStop.get_token()] {
    TScanner Scanner;
    std::optional<std::vector<TScanResult>> Results;
    try {
      // Results stays empty when Run throws or returns nothing.
      Results = Scanner.Run(FRunning, S, Stop, FRecords.get());
    } catch (...) {
      // Every failure of a file is in its result; anything else leaves the rows as they were.
    }
    // FStop is requested only in the destructor, so a stopped scan posts nothing to a window being
    // destroyed.
    if (Stop.stop_requested()) return;
    // A queued call hands the results to the GUI thread, so FList, the table and the log are only
    // touched there.
    QMetaObject::invokeMethod(this, [this, R = std::move(Results)]() mutable {
      FResults = std::move(R);
      TakeResults();
    }, Qt::QueuedConnection);
  });
}

void TWatchlistWindow::TakeResults() {
  // The worker posts this call as its last step, so the join returns once the thread exits.
  FWorker.join();
  FRunningNow = false;
  const auto Now = std::chrono::system_clock::now();
  // Without results the rows keep their previous state, but the running reads are still dropped
  // and the queue goes on.
  if (FResults) {
    for (const TScanResult& R : *FResults) {
      const TWatchNews News = FList.Apply(R, Now);
      if (News.Empty()) continue;
      Log->appendPlainText(Text(News.LogLine()));
      // Only a changed signal raises a notification, and only with notifications on; all other
      // news goes to the log alone.
      if (News.SignalChanged && FList.Notify && ShowNotification)
        ShowNotification(QStringLiteral("Quorvane: %1").arg(Text(News.Instrument)), Text(News.Instrument + "  " + News.Text));
    }
  }
  FResults.reset();
  FRunning.clear();
  ShowRows();
  emit calculated();
  // Reads queued during this scan start now.
  StartPending();
}

std::string TWatchlistWindow::FileOfRow(int Row) const {
  const QTableWidgetItem* Item = Table->item(Row, static_cast<int>(TWatchColumn::Instrument));
  return Item ? Item->data(FileRole).toString().toStdString() : std::string();
}

void TWatchlistWindow::OpenRow(int Row) {
  const std::string File = FileOfRow(Row);
  const auto Index = FList.IndexOf(File);
  if (!Index) return;
  // The row is acknowledged and redrawn before the file is handed on; with no OpenFile set only
  // that happens.
  FList.Acknowledge(*Index);
  ShowRows();
  if (OpenFile) OpenFile(File);
}

void TWatchlistWindow::ShowRows() {
  // The current row is remembered by its file, since rebuilding and sorting move rows.
  const std::string Current = Table->currentRow() >= 0 ? FileOfRow(Table->currentRow()) : std::string();
  // With sorting on, each setItem could re-sort the table and move the row being filled.
  Table->setSortingEnabled(false);
  Table->setRowCount(static_cast<int>(FList.Rows().size()));
  int Row = 0;
  for (const TWatchRow& W : FList.Rows()) {
    const auto Set = [&](TWatchColumn Column, const QString& Shown, const QVariant& Sort = {}) {
      // Every cell is a new TSortItem; QTableWidget::setItem deletes the item it replaces.
      auto* Item = new TSortItem(Shown);
      if (Sort.isValid()) Item->setData(SortRole, Sort);
      QFont Font = Item->font();
      Font.setBold(W.Changed);
      Item->setFont(Font);
      // A row with an error shows all its cells in dark red; a changed row is bold.
      if (!W.Error.empty()) Item->setForeground(QColor(150, 0, 0));
      Table->setItem(Row, static_cast<int>(Column), Item);
      return Item;
    };
    Set(TWatchColumn::Instrument, Text(W.Instrument))->setData(FileRole, Text(W.File));
    const TScanResult* R = W.Result ? &*W.Result : nullptr;
    // Without a result the time frame comes from NamedInput on the file alone, and the column
    // sorts by its number.
    const int TimeFrame = R ? R->Input.TimeFrame : NamedInput(W.File, {}).TimeFrame;
    Set(TWatchColumn::TimeFrame, QString::fromLatin1(TimeFrameNames[static_cast<std::size_t>(TimeFrame)].data()), TimeFrame);
    const auto Number = [](const std::string& S) {
      double Value = 0;
      // A text that is not a number gets no sort value, so such cells sort first, with the empty
      // ones.
      return TryStrToFloat(Trim(S), Value) ? QVariant(Value) : QVariant();
    };
    const auto Series = [&](const TScanSeries* S, TWatchColumn Signal, TWatchColumn Percent, TWatchColumn Predicted,
                            TWatchColumn StopLoss, TWatchColumn TakeProfit) {
      // The signal cell sorts by its kind and takes its background from SignalColour with black
      // text; a "no data" cell has neither.
      QTableWidgetItem* Cell = Set(Signal, S ? SignalCell(*S) : QString(), S && !S->NoData ? QVariant(S->Decision.Kind) : QVariant());
      if (S && !S->NoData) {
        Cell->setBackground(SignalColour(S->Decision.Kind));
        Cell->setForeground(QColor(0, 0, 0));
      }
      // The probability has no sort value, so this column sorts by its text.
      Set(Percent, S ? Text(S->Texts.Probability) : QString());
      Set(Predicted, S ? Text(Trim(S->Texts.Predicted)) : QString(), S ? Number(S->Texts.Predicted) : QVariant());
      Set(StopLoss, S ? Text(Trim(S->Texts.StopLoss)) : QString(), S ? Number(S->Texts.StopLoss) : QVariant());
      Set(TakeProfit, S ? Text(Trim(S->Texts.TakeProfit)) : QString(), S ? Number(S->Texts.TakeProfit) : QVariant());
    };
    Set(TWatchColumn::LastPrice, R ? Text(R->Input.LastPrice) : QString(), R ? Number(R->Input.LastPrice) : QVariant());
    Set(TWatchColumn::LastTime, R ? Text(R->Input.LastTime) : QString());
    Series(R ? &R->Short : nullptr, TWatchColumn::Short, TWatchColumn::ShortPercent, TWatchColumn::ShortPredicted,
           TWatchColumn::ShortStopLoss, TWatchColumn::ShortTakeProfit);
    Series(R ? &R->Long : nullptr, TWatchColumn::Long, TWatchColumn::LongPercent, TWatchColumn::LongPredicted,
           TWatchColumn::LongStopLoss, TWatchColumn::LongTakeProfit);
    // The record: both series in a few words, sorted by the short term's hit rate.
    const TRecord* Record = R && R->Record ? &*R->Record : nullptr;
    // The record cell sorts by the short term's hit rate; without a record it shows the record
    // error, if any.
    const std::optional<double> ShortRate = Record ? Record->Short.Signal.Stats.HitRate : std::nullopt;
    QTableWidgetItem* RecordCell = Set(TWatchColumn::Record,
                                       Record ? Text(RecordSummary(*Record)) : R ? Text(R->RecordError) : QString(),
                                       ShortRate ? QVariant(*ShortRate) : QVariant());
    if (Record)
      RecordCell->setToolTip(QStringLiteral("Last %1 bars\nShort term: %2\nLong term: %3")
                                 .arg(Record->To - Record->From + 1)
                                 .arg(Text(RecordText(Record->Short)), Text(RecordText(Record->Long))));
    // The calculation time goes through milliseconds since the epoch into a QDateTime, shown in
    // local time and sorted as a time.
    const QDateTime Calculated = R ? QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                        R->Calculated.time_since_epoch()).count())
                                   : QDateTime();
    Set(TWatchColumn::Calculated, R ? Calculated.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString(),
        R ? QVariant(Calculated) : QVariant());
    // An error comes first, then a changed signal, then a result; otherwise the row still waits.
    const QString Status = !W.Error.empty() ? Text(W.Error)
                           : W.Changed      ? QStringLiteral("Signal changed")
                           : R              ? QStringLiteral("OK")
                                            : QStringLiteral("Waiting for the file");
    Set(TWatchColumn::Status, Status);
    ++Row;
  }
  Table->setSortingEnabled(true);
  // The remembered file is found again after sorting and made current, in the first column.
  for (int i = 0; i < Table->rowCount(); ++i)
    if (!Current.empty() && FileOfRow(i) == Current) Table->setCurrentCell(i, 0);
  // Columns are fitted to their contents after every refresh.
  Table->resizeColumnsToContents();
}

}  // namespace qv
