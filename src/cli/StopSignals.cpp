/*
 * Keeps SIGINT and SIGTERM blocked from the program's start until a command chooses what they do.
 * HoldStopSignalsEarly blocks them and keeps the mask from before, and the first TStopSignals
 * adopts that mask as its own. Release and the destructor therefore restore the mask from before
 * the early hold.
 */
#include "cli/StopSignals.h"

#include <pthread.h>
#include <unistd.h>

#include "rtl/SignalCleanup.h"

namespace qv::cli {

namespace {
sigset_t EarlyOld;       // the mask before HoldStopSignalsEarly
bool HeldEarly = false;  // until a TStopSignals takes the hold over

sigset_t StopSet() {
  sigset_t Set;
  sigemptyset(&Set);
  sigaddset(&Set, SIGINT);
  sigaddset(&Set, SIGTERM);
  return Set;
}
}  // namespace

void HoldStopSignalsEarly() {
  const sigset_t Set = StopSet();
  HeldEarly = ::pthread_sigmask(SIG_BLOCK, &Set, &EarlyOld) == 0;
}

TStopSignals::TStopSignals() : FSet(StopSet()) {
  FHeld = ::pthread_sigmask(SIG_BLOCK, &FSet, &FOld) == 0;
  // Without EarlyOld, FOld would be the mask that already blocks both signals, and restoring it
  // would leave them blocked.
  if (FHeld && HeldEarly) FOld = EarlyOld;
  HeldEarly = false;
}

TStopSignals::~TStopSignals() {
  // The listening thread is stopped before the mask is restored, so it no longer takes signals.
  if (FThread.joinable()) {
    FThread.request_stop();
    FThread.join();
  }
  if (!FHeld) return;
  const timespec Now{0, 0};
  // A zero timeout drains pending signals, so unblocking cannot deliver them late.
  while (::sigtimedwait(&FSet, nullptr, &Now) > 0) {
  }
  ::pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
}

void TStopSignals::Release() {
  if (!FHeld) return;
  FHeld = false;
  ::pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
}

std::stop_token TStopSignals::Listen() {
  FThread = std::jthread([this](std::stop_token Ended) {
    // The 50 ms wait lets the thread see the destructor's stop request.
    const timespec Tick{0, 50'000'000};
    while (!Ended.stop_requested()) {
      if (::sigtimedwait(&FSet, nullptr, &Tick) <= 0) continue;
      FStop.request_stop();
      // The program unwinds at its next step; one stuck writing to a pipe nobody reads never
      // gets there.
      const auto Deadline = std::chrono::steady_clock::now() + StopGrace;
      while (!Ended.stop_requested() && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (Ended.stop_requested()) return;
      RemoveListedFiles();
      ::_exit(0);
    }
  });
  return FStop.get_token();
}

}  // namespace qv::cli
