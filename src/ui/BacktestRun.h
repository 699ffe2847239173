// A backtest of a calculator window running off the GUI thread: a small window with its
// progress bar and a Cancel button, then the result window.
#pragma once

#include <QDialog>
#include <QTimer>

#include <atomic>
#include <exception>
#include <optional>
#include <stop_token>
#include <thread>

#include "backtest/WindowBacktest.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace qv {

class TBacktestWindow;

/// Runs one backtest on a thread of its own; the job touches no widget and no model. When it
/// ends the result window opens (as a child window of ResultParent); an error is shown in the
/// error box; a cancelled run shows nothing. Closing or destroying it cancels the run and
/// waits for it to unwind, which takes no longer than one epoch of teaching.
class TBacktestRun : public QDialog {
  Q_OBJECT

public:
  TBacktestRun(TBacktestRequest Request, QWidget* ResultParent, QWidget* Parent = nullptr);
  ~TBacktestRun() override;

  /// Asks the run to stop; it ends with nothing shown.
  void Cancel();
  bool Running() const { return !FDone.load(); }
  double Progress() const { return FBacktest.Progress(); }

signals:
  /// The run has ended; Result is its new result window, or null when it was cancelled or failed.
  void ended(TBacktestWindow* Result);

protected:
  void reject() override;  // Esc and the close box cancel

private:
  void Poll();  // follows the progress; takes the result once the run has ended

  TBacktestRequest FRequest;
  QWidget* FResultParent;
  TBacktest FBacktest;
  std::stop_source FStop;
  std::optional<TBacktestResult> FResult;
  std::exception_ptr FError;
  std::atomic<bool> FDone{false};
  QProgressBar* FBar = nullptr;
  QLabel* FStatus = nullptr;
  QPushButton* FCancel = nullptr;
  QTimer FTimer;
  std::jthread FWorker;  // last: it is joined before anything it uses goes
};

}  // namespace qv
