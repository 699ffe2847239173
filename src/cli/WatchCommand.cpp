// quorvane-cli watch: follows exports as a platform rewrites or appends them, and prints a
// line whenever a file's signal changes, until SIGINT or SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "watch/Scan.h"
#include "watch/Watchlist.h"
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/ScanOutput.h"
#include "watch/FileWatch.h"
#include "rtl/SysUtils.h"

namespace qv::cli {

namespace {

constexpr std::chrono::milliseconds Interval{100};   // between two looks at the files
constexpr std::chrono::milliseconds Patience{10000}; // the start waits this long for a file being written

// SIGINT and SIGTERM end the watch between two steps: both are held back on every thread
// (the teaching threads inherit the mask) and taken by a thread of their own, so that the
// watch unwinds as usual, removing its temporary files, and exits 0.
class TStopOnSignal {
public:
  TStopOnSignal() {
    sigemptyset(&FSet);
    sigaddset(&FSet, SIGINT);
    sigaddset(&FSet, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &FSet, &FOld);
    FThread = std::jthread([this](std::stop_token Stop) {
      const timespec Tick{0, 50'000'000};
      while (!Stop.stop_requested())
        if (sigtimedwait(&FSet, nullptr, &Tick) > 0) {
          FSource.request_stop();
          return;
        }
    });
  }
  ~TStopOnSignal() {
    FThread.request_stop();
    FThread.join();
    pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
  }
  TStopOnSignal(const TStopOnSignal&) = delete;
  TStopOnSignal& operator=(const TStopOnSignal&) = delete;
  std::stop_token Token() const { return FSource.get_token(); }

private:
  sigset_t FSet{}, FOld{};
  std::stop_source FSource;
  std::jthread FThread;
};

// Waits Duration, or less when Stop comes first; false then.
bool Pause(std::chrono::milliseconds Duration, const std::stop_token& Stop) {
  const auto End = std::chrono::steady_clock::now() + Duration;
  while (!Stop.stop_requested()) {
    const auto Left = End - std::chrono::steady_clock::now();
    if (Left <= std::chrono::steady_clock::duration::zero()) return true;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(Left, std::chrono::milliseconds(20)));
  }
  return false;
}

// What tells one state of a file from another for the trader: the signals, or the error.
struct TShownState {
  std::string Error;
  int Short = -1, Long = -1;  // kinds; -1 for no data
  bool operator==(const TShownState&) const = default;
};

TShownState StateOf(const TScanResult& R) {
  if (!R.Ok()) return {R.Error};
  const auto Kind = [](const TScanSeries& S) { return S.NoData ? -1 : S.Decision.Kind; };
  return {{}, Kind(R.Short), Kind(R.Long)};
}

void Report(const TScanResult& R, const char* Event, int Runs, bool Json) {
  const auto Now = std::chrono::system_clock::now();
  if (Json) {
    TJson Line = ScanJson(R, Runs);
    Line["time"] = LocalTimeText(Now, "%Y-%m-%dT%H:%M:%S%z");
    Line["event"] = Event;
    Print(JsonText(Line) + "\n");
  } else {
    std::string Text = LocalTimeText(Now) + "  " + ExtractFileName(R.File) + "  " + SignalWords(R);
    if (R.Ok())
      Text += "  (last price " + R.Input.LastPrice + (R.Input.LastTime.empty() ? "" : " at " + R.Input.LastTime) + ")";
    PrintLines(Text);
  }
  std::fflush(stdout);
}

}  // namespace

int RunWatch(const TWatchArguments& A, TTerminalServices&) {
  const TStopOnSignal Signals;
  const std::stop_token Stop = Signals.Token();
  const TScanSettings Settings = ScanSettingsOf(A);
  TFileWatch Watch(A.Files);
  TScanner Scanner;

  // The start: every file once it is complete (or has failed), or once the patience is over.
  std::vector<std::optional<TScanRead>> First(A.Files.size());
  const auto Start = std::chrono::steady_clock::now();
  for (;;) {
    for (const TFileChange& Change : Watch.Look())
      First[Change.Index] = ScanReadOf(A.Files[Change.Index], Change.Text, Change.Error, Settings);
    if (std::all_of(First.begin(), First.end(), [](const auto& Read) { return Read.has_value(); })) break;
    if (std::chrono::steady_clock::now() - Start >= Patience) break;
    if (!Pause(Interval, Stop)) return 0;
  }
  std::vector<TScanRead> Reads;
  for (std::size_t i = 0; i < First.size(); ++i)
    Reads.push_back(First[i] ? *First[i] : TScanRead{NamedInput(A.Files[i], Settings), SStillWritten});
  std::optional<std::vector<TScanResult>> Results = Scanner.Run(Reads, Settings, Stop);
  if (!Results) return 0;
  std::vector<TShownState> Shown;
  for (const TScanResult& R : *Results) {
    Report(R, "start", Settings.Runs, A.Json);
    Shown.push_back(StateOf(R));
  }

  // Then every change that changes what the trader sees.
  while (Pause(Interval, Stop)) {
    const std::vector<TFileChange> Changes = Watch.Look();
    if (Changes.empty()) continue;
    Reads.clear();
    for (const TFileChange& Change : Changes)
      Reads.push_back(ScanReadOf(A.Files[Change.Index], Change.Text, Change.Error, Settings));
    Results = Scanner.Run(Reads, Settings, Stop);
    if (!Results) break;
    for (std::size_t k = 0; k < Changes.size(); ++k) {
      const TScanResult& R = (*Results)[k];
      TShownState& Was = Shown[Changes[k].Index];
      if (StateOf(R) == Was) continue;
      Was = StateOf(R);
      Report(R, "change", Settings.Runs, A.Json);
    }
  }
  return 0;
}

}  // namespace qv::cli
