// Interrupted runs in numbers too large for the test suite: 300 `quorvane-cli signals --save`
// runs (each storing its options and writing a signal data file) ended by SIGINT, SIGTERM or
// SIGHUP at random moments, and 50 ended by SIGKILL and followed by one normal run. What they
// leave behind (lock files, temporary copies, learning files) must be nothing.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "rtl/TextFiles.h"

using namespace qv;

namespace {

// Lock files, temporary copies and learning files in a folder.
int Leftovers(const std::filesystem::path& Folder) {
  int Count = 0;
  for (const auto& Entry : std::filesystem::directory_iterator(Folder)) {
    const std::string Name = Entry.path().filename().string();
    Count += Name.ends_with(".tmp") || Name.ends_with(".lock") || Name.starts_with("quorvane-");
  }
  return Count;
}

// Runs Command Runs times, each ended by one of Signals after a random time up to MaxDelay;
// returns what is left in the two folders afterwards.
int Interrupted(const std::vector<std::string>& Command, int Runs, const std::vector<int>& Signals,
                std::chrono::microseconds MaxDelay, const bench::TScratchFolder& Work, const bench::TScratchFolder& Temp) {
  std::mt19937 Random(22);
  std::uniform_int_distribution<long long> Delay(0, MaxDelay.count());
  for (int Run = 0; Run < Runs; ++Run) {
    const pid_t Child = bench::StartProgram(Command);
    std::this_thread::sleep_for(std::chrono::microseconds(Delay(Random)));
    ::kill(Child, Signals[static_cast<std::size_t>(Run) % Signals.size()]);
    ::waitpid(Child, nullptr, 0);
  }
  return Leftovers(Work.Path) + Leftovers(Temp.Path);
}

void BM_InterruptedRuns(benchmark::State& State) {
  const bench::TScratchFolder Work("reliability"), Temp("reliability-tmp");
  setenv("QUORVANE_OPTIONS", (Work / "SYS").c_str(), 1);
  setenv("TMPDIR", Temp.Path.c_str(), 1);
  const std::string Export = Work / "EURUSD-M15.csv";
  WriteTextFileWhole(Export, bench::ExportText(bench::MetatraderLines(60, 0.0016, 0.00001), 60));
  const std::vector<std::string> Signals{QUORVANE_CLI, "signals", "--file", Export, "--save", Work / "o.SAV"};
  int Left = 0, LeftAfterKills = 0;
  for (auto _ : State) {
    Left = Interrupted(Signals, 300, {SIGINT, SIGTERM, SIGHUP}, std::chrono::milliseconds(250), Work, Temp);
    Interrupted(Signals, 50, {SIGKILL}, std::chrono::milliseconds(250), Work, Temp);
    if (!bench::RunProgram(Signals)) State.SkipWithError("the run after the kills failed");
    LeftAfterKills = Leftovers(Work.Path) + Leftovers(Temp.Path);
  }
  State.counters["left_by_signals"] = Left;
  State.counters["left_after_kills_and_a_run"] = LeftAfterKills;
  unsetenv("TMPDIR");
}
BENCHMARK(BM_InterruptedRuns)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
