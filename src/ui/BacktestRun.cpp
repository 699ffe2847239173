/*
 * Builds the small progress window for one backtest and starts the job on its own thread from the
 * constructor. A timer then polls every 50 ms, moving the job's progress onto the bar. The worker
 * fills FResult or FError before setting FDone, so Poll reads them only after it sees FDone.
 * Cancel and the destructor share FStop.
 */
#include "ui/BacktestRun.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/BacktestWindow.h"
#include "ui/Commands.h"

namespace qv {

namespace {

// The job's progress fraction is scaled to these steps, e.g. 0.4237 becomes 423.
constexpr int ProgressSteps = 1000;
constexpr int PollInterval = 50;  // milliseconds

}  // namespace

TBacktestRun::TBacktestRun(TBacktestRequest Request, QWidget* ResultParent, QWidget* Parent)
    : QDialog(Parent), FRequest(std::move(Request)), FResultParent(ResultParent) {
  setObjectName(QStringLiteral("BacktestRun"));
  setWindowTitle(QStringLiteral("Backtest - %1").arg(QString::fromStdString(FRequest.Title)));
  setModal(false);
  const TBacktestSettings& S = FRequest.Settings;
  auto* Layout = new QVBoxLayout(this);
  FStatus = new QLabel(QStringLiteral("Teaching the signals of bars %1 to %2 (%3 per signal)...")
                           .arg(S.From)
                           .arg(S.To)
                           .arg(S.Runs == 1 ? QStringLiteral("one training") : QStringLiteral("%1 trainings").arg(S.Runs)),
                       this);
  FStatus->setObjectName(QStringLiteral("Status"));
  FBar = new QProgressBar(this);
  FBar->setObjectName(QStringLiteral("Progress"));
  FBar->setRange(0, ProgressSteps);
  FBar->setValue(0);
  FCancel = new QPushButton(QStringLiteral("Cancel"), this);
  FCancel->setObjectName(QStringLiteral("Cancel"));
  Layout->addWidget(FStatus);
  Layout->addWidget(FBar);
  Layout->addWidget(FCancel, 0, Qt::AlignRight);
  connect(FCancel, &QPushButton::clicked, this, &TBacktestRun::Cancel);
  connect(&FTimer, &QTimer::timeout, this, &TBacktestRun::Poll);
  resize(420, sizeHint().height());

  // Started last, once every widget and the timer exist.
  FWorker = std::jthread([this] {
    try {
      FResult = FBacktest.Run(FRequest.History, FRequest.Settings, FStop.get_token());
    } catch (...) {
      FError = std::current_exception();
    }
    FDone = true;
  });
  FTimer.start(PollInterval);
}

TBacktestRun::~TBacktestRun() {
  FStop.request_stop();
  if (FWorker.joinable()) FWorker.join();
}

void TBacktestRun::Cancel() {
  // A second Cancel, or Esc after it, does nothing more.
  if (FStop.stop_requested()) return;
  FStop.request_stop();
  FCancel->setEnabled(false);
  FStatus->setText(QStringLiteral("Cancelling..."));
}

void TBacktestRun::reject() { Cancel(); }

void TBacktestRun::Poll() {
  if (!FDone.load()) {
    FBar->setValue(static_cast<int>(FBacktest.Progress() * ProgressSteps));
    return;
  }
  FTimer.stop();
  // The thread has already set FDone; joining it here leaves the destructor nothing to wait for.
  FWorker.join();
  TBacktestWindow* Window = nullptr;
  // A cancelled run may still have finished its last bar: nothing of it is shown.
  if (FResult && !FStop.stop_requested()) {
    Window = new TBacktestWindow(std::move(*FResult), std::move(FRequest.History), FRequest.Title, FResultParent);
    Window->show();
  }
  FResult.reset();
  hide();
  // Rethrown inside RunCommand so that the error box shows it.
  if (FError) RunCommand([this] { std::rethrow_exception(FError); });
  emit ended(Window);
  // Deleted later, not at once, so the receivers of ended can still reach the dialog.
  deleteLater();
}

}  // namespace qv
