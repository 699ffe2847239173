#include "rtl/SignalCleanup.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

namespace qv {

namespace {

constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ};
constexpr int EntryCount = 64;  // far more files than the program ever holds at once

// An entry moves Free -> Busy -> Listed -> Busy -> Free. Busy is only ever held by a thread
// that holds the signals back, so the handler never waits for its own thread.
enum TState : int { Free, Busy, Listed };

struct TEntry {
  std::atomic<int> State{Free};
  char Path[PATH_MAX];
};

TEntry Entries[EntryCount];
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free atomics");

}  // namespace

// Runs in the handler: only async-signal-safe calls.
void RemoveListedFiles() noexcept {
  for (TEntry& Entry : Entries) {
    // Another thread may be between two steps of an entry; it cannot be stopped by this
    // signal (it holds it back), so it finishes shortly.
    for (int Wait = 0; Wait < 100000 && Entry.State.load(std::memory_order_acquire) == Busy; ++Wait) sched_yield();
    if (Entry.State.load(std::memory_order_acquire) == Listed) ::unlink(Entry.Path);
  }
}

namespace {

void OnEndingSignal(int Signal) {
  const int SavedErrno = errno;
  RemoveListedFiles();
  // The handler was installed with SA_RESETHAND: the default action is back in place, and the
  // signal raised again ends the program as it would have without us once this returns.
  ::raise(Signal);
  errno = SavedErrno;
}

void InstallHandlers() {
  for (const int Signal : Signals) {
    struct sigaction Old {};
    if (::sigaction(Signal, nullptr, &Old) != 0) continue;
    if ((Old.sa_flags & SA_SIGINFO) != 0 || Old.sa_handler != SIG_DFL) continue;  // the program's own choice
    struct sigaction Action {};
    Action.sa_handler = OnEndingSignal;
    sigfillset(&Action.sa_mask);
    Action.sa_flags = SA_RESETHAND | SA_RESTART;
    ::sigaction(Signal, &Action, nullptr);
  }
}

void HoldSignals(sigset_t& Old) {
  sigset_t Held;
  sigemptyset(&Held);
  for (const int Signal : Signals) sigaddset(&Held, Signal);
  ::pthread_sigmask(SIG_BLOCK, &Held, &Old);
}

}  // namespace

TSignalsHeld::TSignalsHeld() { HoldSignals(FOld); }

TSignalsHeld::~TSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &FOld, nullptr); }

int RemoveOnSignal(const std::string& Path) {
  static std::once_flag Installed;
  std::call_once(Installed, InstallHandlers);
  if (Path.size() >= PATH_MAX) return -1;
  const TSignalsHeld Held;
  for (int i = 0; i < EntryCount; ++i) {
    int Expected = Free;
    if (!Entries[i].State.compare_exchange_strong(Expected, Busy, std::memory_order_acquire)) continue;
    std::memcpy(Entries[i].Path, Path.c_str(), Path.size() + 1);
    Entries[i].State.store(Listed, std::memory_order_release);
    return i;
  }
  return -1;
}

void UnlinkAndForget(int Entry) noexcept {
  if (Entry < 0 || Entry >= EntryCount) return;
  const TSignalsHeld Held;
  TEntry& E = Entries[Entry];
  E.State.store(Busy, std::memory_order_release);
  ::unlink(E.Path);
  E.State.store(Free, std::memory_order_release);
}

void Forget(int Entry) noexcept {
  if (Entry < 0 || Entry >= EntryCount) return;
  Entries[Entry].State.store(Free, std::memory_order_release);
}

}  // namespace qv
