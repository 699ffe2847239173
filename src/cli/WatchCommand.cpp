// quorvane-cli watch: follows exports as a platform rewrites or appends them, and prints a
// line whenever what a file tells changes (a signal, an error), until SIGINT or SIGTERM.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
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

// Waits Duration, or less when Stop comes first; false then.
bool Pause(std::chrono::milliseconds Duration, const std::stop_token& Stop) {
  std::mutex Unused;
  std::condition_variable_any Wake;
  std::unique_lock Lock(Unused);
  Wake.wait_for(Lock, Stop, Duration, [] { return false; });
  return !Stop.stop_requested();
}

// Prints a file's line; false when standard output can no longer be written.
bool Report(const TScanResult& R, const char* Event, const TScanSettings& Settings, bool Json) {
  const auto Now = std::chrono::system_clock::now();
  if (Json) {
    TJson Line = ScanJson(R, Settings);
    Line["time"] = LocalTimeText(Now, "%Y-%m-%dT%H:%M:%S%z");
    Line["event"] = Event;
    Print(JsonText(Line) + "\n");
  } else {
    std::string Text = LocalTimeText(Now) + "  " + ShownOnOutput(ExtractFileName(R.File)) + "  " + ShownOnOutput(SignalWords(R));
    if (R.Ok())
      Text += "  (last price " + R.Input.LastPrice + (R.Input.LastTime.empty() ? "" : " at " + R.Input.LastTime) + ")";
    PrintLines(Text);
  }
  return FlushOutput();
}

}  // namespace

int RunWatch(const TWatchArguments& A, TTerminalServices&, std::stop_token Stop) {
  const TScanSettings Settings = ScanSettingsOf(A);
  TFileWatch Watch(A.Files);
  const TContentReader Read = ScanReader(Settings);
  TScanner Scanner;

  // The start: every file once it is complete (or has failed), or once the patience is over.
  const std::optional<std::vector<TFileChange>> First = FirstContents(Watch, Read, Interval, Patience, Stop);
  if (!First) return 0;
  std::vector<TScanRead> Reads;
  for (const TFileChange& Change : *First) Reads.push_back(ScanReadOf(A.Files[Change.Index], Change, Settings));
  std::optional<std::vector<TScanResult>> Results = Scanner.Run(Reads, Settings, Stop);
  if (!Results) return 0;
  std::vector<TWatchState> Shown(A.Files.size());
  for (std::size_t i = 0; i < Results->size(); ++i) {
    TakeResult(Shown[i], (*Results)[i]);
    if (!Report((*Results)[i], "start", Settings, A.Json)) return 1;
  }

  // Then every result that tells the trader something (the rule of TakeResult).
  while (Pause(Interval, Stop)) {
    const std::vector<TFileChange> Changes = Watch.Look(Read);
    if (Changes.empty()) continue;
    Reads.clear();
    for (const TFileChange& Change : Changes) Reads.push_back(ScanReadOf(A.Files[Change.Index], Change, Settings));
    Results = Scanner.Run(Reads, Settings, Stop);
    if (!Results) break;
    for (std::size_t k = 0; k < Changes.size(); ++k) {
      const TScanResult& R = (*Results)[k];
      if (TakeResult(Shown[Changes[k].Index], R) == TWatchEvent::None) continue;
      if (!Report(R, "change", Settings, A.Json)) return 1;
    }
  }
  return 0;
}

}  // namespace qv::cli
