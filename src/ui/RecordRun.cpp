/*
 * Runs one record job of a TRecordBook on a worker thread and reports to the GUI thread by
 * polling. A QTimer checks the atomic FDone every PollInterval ms; while it is false, progressed
 * carries the shared batch's epoch ratio, and once it is true the worker is joined and ended is
 * emitted once.
 */
#include "ui/RecordRun.h"

#include <algorithm>
#include <exception>

namespace qv {

namespace {

constexpr int PollInterval = 100;  // milliseconds

}  // namespace

TRecordBook& SharedRecordBook() {
  static TRecordBook Book;
  return Book;
}

TRecordRun::TRecordRun(TRecordBook& Book, std::string File, THistory History, const TBacktestSettings& Settings,
                       int Bars, QObject* Parent)
    : QObject(Parent), FHistory(std::move(History)), FJob{std::move(File), &FHistory, Settings, Bars} {
  connect(&FTimer, &QTimer::timeout, this, &TRecordRun::Poll);
  FWorker = std::jthread([this, &Book] {
    try {
      if (std::optional<std::vector<TRecordOutcome>> Outcomes = Book.Records({&FJob, 1}, FBatch, FStop.get_token()))
        FOutcome = std::move(Outcomes->front());
    } catch (const std::exception& E) {
      FOutcome = TRecordOutcome{std::nullopt, E.what()};
    }
    // Set only after FOutcome is written, so Poll never reads a half-written outcome once it sees
    // the flag.
    FDone = true;
  });
  FTimer.start(PollInterval);
}

TRecordRun::~TRecordRun() {
  FStop.request_stop();
  if (FWorker.joinable()) FWorker.join();
}

void TRecordRun::Cancel() { FStop.request_stop(); }

double TRecordRun::Progress() const {
  const long long Total = FBatch.EpochsTotal();
  // Before the batch knows its total the progress is 0; it is clamped so it never exceeds 1.
  return Total > 0 ? std::min(1.0, static_cast<double>(FBatch.EpochsDone()) / static_cast<double>(Total)) : 0.0;
}

void TRecordRun::Poll() {
  if (!FDone.load()) {
    emit progressed(Progress());
    return;
  }
  FTimer.stop();
  FWorker.join();
  // A cancelled run may still have finished: nothing of it is shown.
  emit ended(FOutcome && !FStop.stop_requested() ? &*FOutcome : nullptr);
}

}  // namespace qv
