// Reading files: a classic Metatrader CSV export of 25 000 and of 100 000 fifteen-minute bars
// (about 1.3 and 5.2 MB) with bytes per second, a large export of 4 million bars (about 216 MB)
// with the memory its reading takes at its peak beside the file's size, a network settings
// file of a 120-120 network, and a signal data file of 10 MB read and saved again. Every file
// is written once into the temporary folder. Then a huge export (27 million lines, about
// 1.3 GB) imported, computed and scanned by quorvane-cli, with each run's peak memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "data/NeuralNetExtended.h"
#include "files/SignalFile.h"
#include "files/PriceExports.h"
#include "rtl/Classes.h"
#include "rtl/TextFiles.h"

using namespace qv;

namespace {

// The text of a classic export with CR LF line ends, narrow bars.
std::string ClassicExport(int Lines) {
  return bench::ExportText(bench::MetatraderLines(Lines, 0.0008, 0.000001), static_cast<std::size_t>(Lines));
}

// One export file per size, removed when the program ends.
const TTemporaryFile& ExportOf(int Lines, std::size_t& Size) {
  static std::map<int, std::pair<TTemporaryFile, std::size_t>> Files;
  auto Found = Files.find(Lines);
  if (Found == Files.end()) {
    const std::string Text = ClassicExport(Lines);
    Found = Files.emplace(Lines, std::make_pair(WriteTextFileExclusive(Text, "quorvane-bench-", ".csv"), Text.size())).first;
  }
  Size = Found->second.second;
  return Found->second.first;
}

void BM_ReadCsvPrices(benchmark::State& State) {
  const int Lines = static_cast<int>(State.range(0));
  std::size_t Size = 0;
  const std::string& Path = ExportOf(Lines, Size).Path();
  for (auto _ : State) {
    TStringList Prices;
    ReadCsvPrices(Path, Prices);
    if (Prices.Count() != Lines) State.SkipWithError("not every line gave a price");
    benchmark::DoNotOptimize(Prices.Items().data());
  }
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * static_cast<std::int64_t>(Size));
  State.counters["file_MB"] = static_cast<double>(Size) / 1e6;
  rusage Usage {};
  ::getrusage(RUSAGE_SELF, &Usage);
  State.counters["peak_rss_MB"] = static_cast<double>(Usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_ReadCsvPrices)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A line "Name:   1234 kB" of /proc/self/status, in megabytes.
double StatusMegabytes(const char* Name) {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  const std::size_t Length = std::strlen(Name);
  while (std::getline(Status, Line))
    if (Line.compare(0, Length, Name) == 0 && Line.size() > Length && Line[Length] == ':')
      return std::stod(Line.substr(Length + 1)) / 1024.0;
  return 0;
}

// Starts a new peak: the kernel sets the peak resident size back to the present one.
void ResetPeakMemory() {
  const int Handle = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
  if (Handle < 0) return;
  if (::write(Handle, "5", 1) != 1) { /* an older kernel: the peak then counts from the start */ }
  ::close(Handle);
}

// The memory that reading a large export takes at its peak, above what the process held
// before, and that figure per byte of the file: the lines are read one at a time, only the
// price of each is kept.
void BM_ReadLargeCsvPeakMemory(benchmark::State& State) {
  const int Lines = static_cast<int>(State.range(0));
  std::size_t Size = 0;
  const std::string& Path = ExportOf(Lines, Size).Path();
  double Peak = 0;
  for (auto _ : State) {
    State.PauseTiming();
    ResetPeakMemory();
    const double Before = StatusMegabytes("VmRSS");
    State.ResumeTiming();
    {
      TStringList Prices;
      ReadCsvPrices(Path, Prices);
      if (Prices.Count() != Lines) State.SkipWithError("not every line gave a price");
    }
    Peak = std::max(Peak, StatusMegabytes("VmHWM") - Before);
  }
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * static_cast<std::int64_t>(Size));
  State.counters["file_MB"] = static_cast<double>(Size) / 1048576.0;
  State.counters["peak_MB"] = Peak;
  State.counters["peak_per_file_byte"] = Peak / (static_cast<double>(Size) / 1048576.0);
}
BENCHMARK(BM_ReadLargeCsvPeakMemory)->Arg(4000000)->Iterations(3)->Unit(benchmark::kMillisecond);

// A network of 120 inputs and 120 outputs with every weight set: 14 520 weight keys, each
// looked up in the file read once.
void BM_ReadNetworkSettings(benchmark::State& State) {
  std::string Text = "[Network]\r\nCountLayers=2\r\nLayer_0=120\r\nLayer_1=120\r\n";
  for (int j = 0; j < 120; ++j) {
    for (int k = 0; k < 120; ++k)
      Text += "W_0_" + std::to_string(k) + "_" + std::to_string(j) + "=0." + std::to_string(k * 120 + j + 1) + "\r\n";
    Text += "WT_0_" + std::to_string(j) + "=-0.5\r\n";
  }
  const TTemporaryFile Settings = WriteTextFileExclusive(Text, "quorvane-bench-", ".ini");
  for (auto _ : State) {
    TNeuralNetExtended Net(nullptr);
    try {
      Net.SetFileName(Settings.Path());
    } catch (const Exception&) {
      // no learning file is named: everything before it has been read
    }
    if (Net.LayerCount() != 2) State.SkipWithError("the layers were not read");
  }
  State.counters["file_kB"] = static_cast<double>(Text.size()) / 1024.0;
}
BENCHMARK(BM_ReadNetworkSettings)->Unit(benchmark::kMillisecond);

// A signal data file of 10 MB: the keys of a saved window, then 200 000 keys of someone else's.
std::string LargeSignalFile() {
  std::string Text = "[Main]\r\n";
  for (int i = 1; i <= 10; ++i) Text += "Val_1_" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "=1.08" + std::to_string(40 + i) + "\r\n";
  for (int i = 0; i <= 50; ++i) Text += "SumSignal_2" + std::to_string(i) + "=1.08" + std::to_string(40 + i) + "\r\n";
  Text += "TimeFrame=3\r\nNotCalculated=0\r\n";
  for (int i = 0; Text.size() < 10 * 1024 * 1024; ++i) Text += "Extra" + std::to_string(i) + "=" + std::string(40, 'x') + "\r\n";
  return Text;
}

void BM_ReadLargeSignalFile(benchmark::State& State) {
  const TTemporaryFile File = WriteTextFileExclusive(LargeSignalFile(), "quorvane-bench-", ".SAV");
  for (auto _ : State) {
    const TSignalRecord Record = ReadSignalFile(File.Path());
    if (Record.TimeFrame != 3) State.SkipWithError("the keys were not read");
  }
}
BENCHMARK(BM_ReadLargeSignalFile)->Unit(benchmark::kMillisecond);

void BM_SaveIntoLargeSignalFile(benchmark::State& State) {
  const std::string Text = LargeSignalFile();
  const TTemporaryFile File = WriteTextFileExclusive(Text, "quorvane-bench-", ".SAV");
  const TSignalRecord Record = ReadSignalFile(File.Path());
  for (auto _ : State) WriteSignalFile(File.Path(), Record);
}
BENCHMARK(BM_SaveIntoLargeSignalFile)->Unit(benchmark::kMillisecond);

// Files that appear in folders while a program runs: how many are created (inotify tells
// every one, however briefly it lives) and the most bytes they held together at one look
// (a look every 2 ms).
class TNewFiles {
public:
  explicit TNewFiles(const std::vector<std::filesystem::path>& Folders) : FFolders(Folders) {
    FNotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    for (const auto& Folder : Folders) ::inotify_add_watch(FNotify, Folder.c_str(), IN_CREATE | IN_MOVED_TO);
    FLooker = std::thread([this] {
      while (!FStop) {
        Count();
        std::uintmax_t Bytes = 0;
        std::error_code Ignored;
        for (const auto& Folder : FFolders)
          for (const auto& Entry : std::filesystem::directory_iterator(Folder, Ignored))
            if (const std::uintmax_t Held = Entry.file_size(Ignored); !Ignored && !FKnown.contains(Entry.path())) Bytes += Held;
        FPeakBytes = std::max<std::uintmax_t>(FPeakBytes, Bytes);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      Count();
    });
  }
  ~TNewFiles() { Stop(); }
  TNewFiles(const TNewFiles&) = delete;
  TNewFiles& operator=(const TNewFiles&) = delete;
  /// The files already there, which are not counted.
  void Know(const std::filesystem::path& File) { FKnown.insert(File); }
  void Stop() {
    if (FLooker.joinable()) {
      FStop = true;
      FLooker.join();
    }
    if (FNotify >= 0) ::close(FNotify);
    FNotify = -1;
  }
  int Created() const { return FCreated; }
  double PeakMegabytes() const { return static_cast<double>(FPeakBytes) / 1048576.0; }

private:
  void Count() {
    alignas(inotify_event) char Events[4096];
    for (ssize_t Got; (Got = ::read(FNotify, Events, sizeof Events)) > 0;)
      for (ssize_t At = 0; At < Got;) {
        const auto* Event = reinterpret_cast<const inotify_event*>(Events + At);
        if ((Event->mask & (IN_CREATE | IN_MOVED_TO)) != 0) ++FCreated;
        At += static_cast<ssize_t>(sizeof(inotify_event) + Event->len);
      }
  }
  std::vector<std::filesystem::path> FFolders;
  std::set<std::filesystem::path> FKnown;
  int FNotify = -1;
  std::atomic<bool> FStop = false;
  int FCreated = 0;
  std::uintmax_t FPeakBytes = 0;
  std::thread FLooker;
};

// One run of a program to its end: whether it exited with 0, its peak resident memory and
// how long it took.
struct TChildRun {
  bool Ok = false;
  double PeakMegabytes = 0;
  double Seconds = 0;
};

TChildRun RunMeasured(std::vector<std::string> Command) {
  const auto Begin = std::chrono::steady_clock::now();
  const pid_t Child = bench::StartProgram(std::move(Command));
  int Status = 0;
  rusage Usage{};
  if (Child < 0 || ::wait4(Child, &Status, 0, &Usage) < 0) return {};
  TChildRun Run;
  Run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Begin).count();
  Run.Ok = WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
  Run.PeakMegabytes = static_cast<double>(Usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  return Run;
}

// Writes a classic export of Lines lines, LF line ends, a line at a time; its size in bytes.
std::uintmax_t WriteHugeExport(const std::string& Path, long long Lines) {
  std::ofstream Out(Path, std::ios::binary);
  bench::TMetatraderWalk Walk(0.0016, 0.00001);
  for (long long i = 0; i < Lines; ++i) Out << Walk.Next() << '\n';
  Out.close();
  return std::filesystem::file_size(Path);
}

// quorvane-cli import, signals --file, scan and scan --record 200 of a huge export as child
// processes (their output thrown away), each with its peak resident memory (`*_MB`) and time
// (`*_s`), and what the scan created in the export's folder and the temporary folder meanwhile
// (`scan_new_files`, `scan_new_files_MB` at most at once). The export is written once, with
// Arg lines (27 million: about 1.3 GB), and removed at the end.
void BM_HugeExportMemory(benchmark::State& State) {
  const long long Lines = State.range(0);
  const bench::TScratchFolder Work("huge"), Temp("huge-tmp"), Options("huge-options");
  setenv("QUORVANE_OPTIONS", (Options / "SYS").c_str(), 1);
  setenv("TMPDIR", Temp.Path.c_str(), 1);
  const std::string Export = Work / "EURUSD-M15.csv";
  const std::uintmax_t Size = WriteHugeExport(Export, Lines);
  // A scan takes a file once it has rested; an export between two bars has rested longer.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  TChildRun Import, Signals, Scan, Record;
  int NewFiles = 0;
  double NewFilesMegabytes = 0;
  for (auto _ : State) {
    Import = RunMeasured({QUORVANE_CLI, "import", Export});
    Signals = RunMeasured({QUORVANE_CLI, "signals", "--file", Export, "--seed", "1"});
    TNewFiles Watch({Work.Path, Temp.Path});
    Watch.Know(Export);
    Scan = RunMeasured({QUORVANE_CLI, "scan", Export, "--seed", "1"});
    Watch.Stop();
    NewFiles = Watch.Created();
    NewFilesMegabytes = Watch.PeakMegabytes();
    Record = RunMeasured({QUORVANE_CLI, "scan", Export, "--seed", "1", "--record", "200"});
    if (!Import.Ok || !Signals.Ok || !Scan.Ok || !Record.Ok) State.SkipWithError("a run of quorvane-cli failed");
  }
  unsetenv("TMPDIR");
  unsetenv("QUORVANE_OPTIONS");
  State.counters["file_MB"] = static_cast<double>(Size) / 1048576.0;
  State.counters["import_MB"] = Import.PeakMegabytes;
  State.counters["import_s"] = Import.Seconds;
  State.counters["signals_MB"] = Signals.PeakMegabytes;
  State.counters["signals_s"] = Signals.Seconds;
  State.counters["scan_MB"] = Scan.PeakMegabytes;
  State.counters["scan_s"] = Scan.Seconds;
  State.counters["scan_record_MB"] = Record.PeakMegabytes;
  State.counters["scan_record_s"] = Record.Seconds;
  State.counters["scan_new_files"] = NewFiles;
  State.counters["scan_new_files_MB"] = NewFilesMegabytes;
}
BENCHMARK(BM_HugeExportMemory)->Arg(1000000)->Arg(27000000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
