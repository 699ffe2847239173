// The record beside a window's signals computed off the GUI thread: the job runs on a thread
// of its own and the batch teacher's, touches no widget and no model, and can be cancelled.
#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "backtest/Record.h"

namespace qv {

/// The record book the windows of this program share: the signals of a file's bars are taught
/// once, whichever window asks for its record.
TRecordBook& SharedRecordBook();

/// One record being computed. It owns the history it scores.
class TRecordRun : public QObject {
  Q_OBJECT

public:
  /// Starts the record of the last Bars bars of History, filed under File, with Settings, in Book.
  TRecordRun(TRecordBook& Book, std::string File, THistory History, const TBacktestSettings& Settings, int Bars,
             QObject* Parent = nullptr);
  /// Cancels the run and waits for it to unwind (within an epoch of teaching).
  ~TRecordRun() override;

  /// Asks the run to stop; it then ends with no outcome.
  void Cancel();
  double Progress() const;  // 0 to 1
  int Bars() const { return FJob.Bars; }

signals:
  /// The run has ended; Outcome is its record or error, or null when it was cancelled.
  void ended(const qv::TRecordOutcome* Outcome);
  /// Progress moved (polled a few times a second while it teaches).
  void progressed(double Progress);

private:
  void Poll();  // follows the progress; takes the outcome once the run has ended

  THistory FHistory;
  TRecordJob FJob;
  TTrainingBatch FBatch;
  std::stop_source FStop;
  std::optional<TRecordOutcome> FOutcome;
  std::atomic<bool> FDone{false};
  QTimer FTimer;
  std::jthread FWorker;  // last: it is joined before anything it uses goes
};

}  // namespace qv
