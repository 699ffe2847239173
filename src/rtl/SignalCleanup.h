// Files that must not outlive the program when a signal ends it: SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGPIPE (output to a pipe nobody reads any more), SIGALRM, SIGUSR1, SIGUSR2,
// SIGXCPU and SIGXFSZ (the limits of processor time and file size).
#pragma once

#include <signal.h>

#include <string>

namespace qv {

/// Holds back the signals above on this thread for its lifetime, so that a file can be created
/// and listed for removal in one step.
class TSignalsHeld {
public:
  TSignalsHeld();
  ~TSignalsHeld();
  TSignalsHeld(const TSignalsHeld&) = delete;
  TSignalsHeld& operator=(const TSignalsHeld&) = delete;

private:
  sigset_t FOld;  // the thread's signal mask before
};

/// Lists a file for removal should one of the signals above end the program, and returns its
/// entry; -1 when the list is full or the path too long (the file is then only removed by its
/// owner). On first use, installs a handler for each of those signals that the program has
/// left at its default action: it removes the listed files and ends the program by that
/// signal as before. A signal the program ignores or handles itself is left alone.
int RemoveOnSignal(const std::string& Path);

/// Removes every listed file now, for a program that ends by _exit without unwinding (as the
/// handler does; safe in any thread and in a signal handler).
void RemoveListedFiles() noexcept;

/// Removes the file of an entry and frees the entry.
void UnlinkAndForget(int Entry) noexcept;

/// Frees an entry and leaves its file.
void Forget(int Entry) noexcept;

}  // namespace qv
