// SIGINT and SIGTERM as a request to stop: quorvane-cli watch ends by them with status 0,
// its temporary files removed, whatever it is doing at that moment.
#pragma once

#include <signal.h>

#include <chrono>
#include <stop_token>
#include <thread>

namespace qv::cli {

/// Holds SIGINT and SIGTERM back on this thread (and on every thread it starts afterwards)
/// from its construction, so that one that comes while the program starts waits instead of
/// ending it. A command that lets them end it as usual calls Release at once; watch calls
/// Listen. Pending ones are dropped when it goes, so that they cannot end the program late.
class TStopSignals {
public:
  TStopSignals();
  ~TStopSignals();
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;

  /// Lets the signals do what they did before (end the program, removing its temporary files).
  void Release();
  /// Takes the signals on a thread of their own: the first one requests a stop of the token
  /// returned. Should the program not have ended StopGrace later (its output blocked in a
  /// pipe nobody reads), that thread removes the temporary files and ends it with status 0.
  std::stop_token Listen();

private:
  sigset_t FSet{}, FOld{};
  bool FHeld = false;
  std::stop_source FStop;
  std::jthread FThread;
};

/// Holds SIGINT and SIGTERM back at once, before the program's own initialisation: the next
/// TStopSignals takes this hold over (Release then restores what was before it).
void HoldStopSignalsEarly();

/// How long a stop waits for the program to end by itself before ending it.
inline constexpr std::chrono::milliseconds StopGrace{1000};

}  // namespace qv::cli
