// The Watchlist window: a table of exports that the platform keeps writing, each row with
// its last signals and their record on the file's last bars, recalculated off the GUI thread
// whenever its file has a new complete content (only the new bars of a grown file are taught
// for the record); a changed signal is marked on its row, logged and shown as a desktop
// notification.
#pragma once

#include <QFileSystemWatcher>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "watch/Watchlist.h"
#include "watch/FileWatch.h"

class QCheckBox;
class QPlainTextEdit;
class QHBoxLayout;
class QSplitter;
class QSystemTrayIcon;
class QTableWidget;

namespace qv {

/// The columns of the table, in order.
enum class TWatchColumn {
  Instrument, TimeFrame, LastPrice, LastTime, Short, ShortPercent, ShortPredicted, ShortStopLoss, ShortTakeProfit,
  Long, LongPercent, LongPredicted, LongStopLoss, LongTakeProfit, Record, Calculated, Status, Count
};

class TWatchlistWindow : public QWidget {
  Q_OBJECT

public:
  /// ListFile keeps the list between runs; OptionsFile holds the options of the time frames
  /// and the trainings per signal (empty: the user's).
  explicit TWatchlistWindow(std::string ListFile = WatchlistFileName(), std::string OptionsFile = {},
                            QWidget* Parent = nullptr);
  ~TWatchlistWindow() override;

  const TWatchlist& List() const { return FList; }
  /// Adds files to the list (those listed already are left alone) and keeps the list.
  void AddFiles(const std::vector<std::string>& Files);
  /// Adds every export (.csv, .xml, .txt) of a folder.
  void AddFolder(const std::string& Folder);
  /// Removes the selected rows and keeps the list.
  void RemoveSelected();
  /// Switches the desktop notifications on or off and keeps the choice.
  void SetNotify(bool Notify);
  /// Gives the row of File the instrument name the user chose and keeps the list.
  void ChooseInstrument(const std::string& File, const std::string& Instrument);
  /// Looks at every file once (the poll's step; a change the system reports looks at once).
  void LookNow();
  /// Opens the row's file as the calculator's Load command would and clears its mark.
  void OpenRow(int Row);
  /// True while a calculation runs or waits to run.
  bool Busy() const;

  /// The file of a table row as shown now (after sorting).
  std::string FileOfRow(int Row) const;

  /// Seed of every calculation (tests); none: fresh draws.
  std::optional<std::uint64_t> Seed;
  /// Choose files and a folder to add (the open dialogs; tests replace them).
  std::function<std::vector<std::string>()> ChooseFiles;
  std::function<std::string()> ChooseFolder;
  /// Opens a file in a calculator window (set by the frame).
  std::function<void(const std::string& File)> OpenFile;
  /// Shows a desktop notification: through the system tray where there is one.
  std::function<void(const QString& Title, const QString& Text)> ShowNotification;

  QTableWidget* Table = nullptr;
  QPlainTextEdit* Log = nullptr;
  QCheckBox* NotifyBox = nullptr;

signals:
  /// Results were taken into the table.
  void calculated();

private:
  // The constructor's steps: the row of commands, the table with the log under it, the file
  // choosers and the tray icon, then the looks at the files.
  QHBoxLayout* BuildCommandRow();
  QSplitter* BuildTableAndLog();
  void SetUpChoosersAndTray();
  void StartLooking();
  void Keep();            // writes the list to its file
  void WatchFiles();      // the file watch and the system's watcher follow the list
  void StartPending();    // starts a calculation of what waits, when none runs
  void TakeResults();     // on the GUI thread, once a calculation has ended
  void ShowRows();        // the table from the list
  TScanSettings Settings() const;

  std::string FListFile, FOptionsFile;
  TWatchlist FList;
  TFileWatch FWatch;
  std::unique_ptr<TRecordBook> FRecords;  // the signals of every file's bars, made with Seed at the first run
  std::vector<TScanRead> FPending;  // reads waiting for a calculation, at most one per file
  std::vector<TScanRead> FRunning;  // the reads of the calculation running
  std::optional<std::vector<TScanResult>> FResults;
  std::stop_source FStop;
  std::jthread FWorker;
  std::atomic<bool> FRunningNow{false};
  QTimer FPoll;
  QFileSystemWatcher FSystemWatch;
  QSystemTrayIcon* FTray = nullptr;
};

}  // namespace qv
