// Following the market: `quorvane-cli scan` of 20 exports (50 prices each, one training per
// signal) beside 20 `quorvane-cli signals` runs in a row on the same files; the time from a
// watched file being complete to `quorvane-cli watch` printing its new signal; and a watched
// file rewritten 1 000 times in a row, cut in the middle of a line each time, until the file
// watch takes its final content.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "watch/FileWatch.h"
#include "rtl/TextFiles.h"

using namespace qv;
using namespace std::chrono_literals;

namespace {

using TClock = std::chrono::steady_clock;

// A Metatrader CSV of Count bars: a fixed walk from Seed, or a steady rise or fall by Step.
std::string ExportText(int Count, unsigned Seed, double Step = 0) {
  std::string Text;
  unsigned State = Seed;
  double Close = 1.08512;
  char Line[96];
  for (int i = 0; i < Count; ++i) {
    State = State * 1664525u + 1013904223u;
    Close += Step != 0 ? Step : (static_cast<double>(State >> 8) / 16777216.0 - 0.5) * 0.0016;
    std::snprintf(Line, sizeof Line, "2024.03.05,%02d:%02d,%.5f,%.5f,%.5f,%.5f,100\n", i / 4 % 24, i % 4 * 15, Close,
                  Close + 0.0004, Close - 0.0004, Close);
    Text += Line;
  }
  return Text;
}

// Processor seconds of the finished children, over all their threads.
double ChildSeconds() { return bench::ProcessorSeconds(RUSAGE_CHILDREN); }

double Seconds(TClock::duration D) { return std::chrono::duration<double>(D).count(); }

void BM_ScanBesideSignals(benchmark::State& State) {
  const bench::TScratchFolder Folder("watch");
  setenv("QUORVANE_OPTIONS", (Folder / "SYS").c_str(), 1);
  std::vector<std::string> Files;
  for (int i = 0; i < 20; ++i) {
    Files.push_back(Folder / ("PAIR" + std::to_string(i) + "-M15.csv"));
    WriteTextFileWhole(Files.back(), ExportText(50, 20240305u + static_cast<unsigned>(i)));
  }
  // The files are at rest, as exports between two bars are: untouched for longer than RestTime.
  std::this_thread::sleep_for(RestTime + 100ms);
  double ScanWall = 0, ScanCpu = 0, SignalsWall = 0, SignalsCpu = 0;
  for (auto _ : State) {
    std::vector<std::string> Scan{QUORVANE_CLI, "scan", "--runs", "1", "--seed", "1"};
    Scan.insert(Scan.end(), Files.begin(), Files.end());
    double Cpu = ChildSeconds();
    auto Begin = TClock::now();
    if (!bench::RunProgram(Scan)) State.SkipWithError("scan failed");
    ScanWall = Seconds(TClock::now() - Begin);
    ScanCpu = ChildSeconds() - Cpu;
    Cpu = ChildSeconds();
    Begin = TClock::now();
    for (const std::string& File : Files)
      if (!bench::RunProgram({QUORVANE_CLI, "signals", "--file", File, "--runs", "1", "--seed", "1"})) State.SkipWithError("signals failed");
    SignalsWall = Seconds(TClock::now() - Begin);
    SignalsCpu = ChildSeconds() - Cpu;
  }
  State.counters["scan_s"] = ScanWall;
  State.counters["signals_s"] = SignalsWall;
  State.counters["speedup"] = SignalsWall / ScanWall;
  State.counters["scan_cpu_s"] = ScanCpu;
  State.counters["signals_cpu_s"] = SignalsCpu;
  State.counters["cpu_ratio"] = SignalsCpu / ScanCpu;
}
BENCHMARK(BM_ScanBesideSignals)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Reads lines from a pipe, one at a time.
struct TLineReader {
  int Handle;
  std::string Held;
  // The next line, or nothing once Deadline has passed.
  std::optional<std::string> Next(TClock::time_point Deadline) {
    for (;;) {
      if (const std::size_t End = Held.find('\n'); End != std::string::npos) {
        std::string Line = Held.substr(0, End);
        Held.erase(0, End + 1);
        return Line;
      }
      if (TClock::now() >= Deadline) return std::nullopt;
      char Buffer[4096];
      const ssize_t Got = ::read(Handle, Buffer, sizeof Buffer);
      if (Got > 0) Held.append(Buffer, static_cast<std::size_t>(Got));
      else if (Got == 0) return std::nullopt;
      else std::this_thread::sleep_for(2ms);
    }
  }
};

// A watched file rewritten whole (renamed over) from a rising into a falling market and back:
// the time from the rename to the line of `quorvane-cli watch` saying so.
void BM_WatchLatency(benchmark::State& State) {
  const bench::TScratchFolder Folder("watch");
  setenv("QUORVANE_OPTIONS", (Folder / "SYS").c_str(), 1);
  const std::string File = Folder / "EURUSD-M15.csv";
  const std::string Rising = ExportText(50, 1, 0.001), Falling = ExportText(50, 1, -0.001);
  WriteTextFileWhole(File, Rising);
  int Pipe[2];
  if (::pipe2(Pipe, O_NONBLOCK) != 0) return State.SkipWithError("no pipe");
  const pid_t Watch = bench::StartProgram({QUORVANE_CLI, "watch", File, "--seed", "1"}, Pipe[1]);
  ::close(Pipe[1]);
  TLineReader Lines{Pipe[0], {}};
  if (!Lines.Next(TClock::now() + 30s)) State.SkipWithError("no start line");
  double Total = 0, Worst = 0;
  int Count = 0;
  bool Up = true;
  for (auto _ : State) {
    Up = !Up;
    const auto Written = TClock::now();
    WriteTextFileWhole(File, Up ? Rising : Falling);
    const std::optional<std::string> Line = Lines.Next(TClock::now() + 30s);
    const double Latency = Seconds(TClock::now() - Written);
    if (!Line) {
      State.SkipWithError("no line for a change");
      break;
    }
    State.SetIterationTime(Latency);
    Total += Latency;
    Worst = std::max(Worst, Latency);
    ++Count;
  }
  ::kill(Watch, SIGTERM);
  int Status = 0;
  waitpid(Watch, &Status, 0);
  ::close(Pipe[0]);
  State.counters["mean_ms"] = Count ? 1000 * Total / Count : 0;
  State.counters["worst_ms"] = 1000 * Worst;
  State.counters["clean_exit"] = WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}
BENCHMARK(BM_WatchLatency)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// A file rewritten 1 000 times in a row, each rewrite cut in two inside a line: how long after
// the last write the file watch (looking every 100 ms, as `watch` does) takes the final
// content, and how many contents it took that were never written whole (must be 0).
void BM_ThousandRewrites(benchmark::State& State) {
  const bench::TScratchFolder Folder("watch");
  const std::string File = Folder / "EURUSD-M15.csv";
  std::vector<std::string> Versions;
  for (int v = 0; v < 1000; ++v) Versions.push_back(ExportText(30 + v % 5, static_cast<unsigned>(v)));
  double AfterLast = 0;
  int Half = 0, Taken = 0;
  for (auto _ : State) {
    WriteTextFileWhole(File, Versions[0]);
    TFileWatch Watch({File});
    std::atomic<bool> Writing{true};
    std::thread Writer([&] {
      for (std::size_t v = 1; v < Versions.size(); ++v) {
        std::FILE* Out = std::fopen(File.c_str(), "wb");
        const std::size_t Cut = Versions[v].size() / 2 + 3;
        std::fwrite(Versions[v].data(), 1, Cut, Out);
        std::fflush(Out);
        std::fwrite(Versions[v].data() + Cut, 1, Versions[v].size() - Cut, Out);
        std::fclose(Out);
      }
      Writing = false;
    });
    std::string Last;
    // Each content taken as the lines it was read as, each ended by LF as the versions are.
    const TContentReader Lines = [](const std::string&, TTextLineReader& Reader) -> std::any {
      std::string Text;
      for (std::string_view Line; Reader.ReadLine(Line);) Text.append(Line).append("\n");
      return Text;
    };
    const auto Look = [&] {
      for (const TFileChange& Change : Watch.Look(Lines)) {
        if (!Change.Content.has_value()) continue;
        ++Taken;
        Last = std::any_cast<std::string>(Change.Content);
        if (std::find(Versions.begin(), Versions.end(), Last) == Versions.end()) ++Half;
      }
      std::this_thread::sleep_for(100ms);
    };
    while (Writing) Look();
    Writer.join();
    const auto Done = TClock::now();
    while (Last != Versions.back() && TClock::now() - Done < 10s) Look();
    AfterLast = Seconds(TClock::now() - Done);
  }
  State.counters["final_after_last_write_ms"] = 1000 * AfterLast;
  State.counters["contents_taken"] = Taken;
  State.counters["half_written_taken"] = Half;
}
BENCHMARK(BM_ThousandRewrites)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
