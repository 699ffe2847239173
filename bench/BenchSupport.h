// What several benchmarks share: a synthetic Metatrader export, a scratch folder, running
// quorvane-cli as a user would, and the processor time spent.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace qv::bench {

/// A classic Metatrader export of fifteen-minute bars, date,time,open,high,low,close,volume,
/// made one line at a time: a fixed linear congruential walk, so every run tests the same
/// prices. Each close moves by up to Move / 2 either way; the high and low reach up to 255
/// Wick beyond the bar's body.
class TMetatraderWalk {
public:
  TMetatraderWalk(double Move, double Wick) : FMove(Move), FWick(Wick) {}
  /// The next line, without a line end; valid until the next call.
  std::string_view Next() {
    FState = FState * 1664525u + 1013904223u;
    const double Open = FClose;
    FClose = Open + (static_cast<double>(FState >> 8) / 16777216.0 - 0.5) * FMove;
    const double High = (Open > FClose ? Open : FClose) + static_cast<double>(FState & 0xFF) * FWick;
    const double Low = (Open < FClose ? Open : FClose) - static_cast<double>((FState >> 4) & 0xFF) * FWick;
    const long long Minutes = FBar++ * 15;
    const long long Day = Minutes / 1440;
    const int Length = std::snprintf(FLine, sizeof FLine, "2024.%02d.%02d,%02d:%02d,%.5f,%.5f,%.5f,%.5f,%u",
                                     static_cast<int>(1 + Day / 28 % 12), static_cast<int>(1 + Day % 28),
                                     static_cast<int>(Minutes / 60 % 24), static_cast<int>(Minutes % 60), Open, High,
                                     Low, FClose, 150 + (FState >> 20) % 900);
    return std::string_view(FLine, static_cast<std::size_t>(Length));
  }

private:
  double FMove, FWick;
  unsigned FState = 20240305u;
  double FClose = 1.08512;
  long long FBar = 0;
  char FLine[96];
};

/// The first Lines lines of a TMetatraderWalk(Move, Wick).
inline std::vector<std::string> MetatraderLines(int Lines, double Move, double Wick) {
  std::vector<std::string> Out;
  Out.reserve(static_cast<std::size_t>(Lines));
  TMetatraderWalk Walk(Move, Wick);
  for (int i = 0; i < Lines; ++i) Out.emplace_back(Walk.Next());
  return Out;
}

/// The first Count lines as the text of an export file, CR LF line ends.
inline std::string ExportText(const std::vector<std::string>& Lines, std::size_t Count) {
  std::string Text;
  Text.reserve(Count * 56);
  for (std::size_t i = 0; i < Count; ++i) Text.append(Lines[i]).append("\r\n");
  return Text;
}

/// A folder of the benchmark's own under /tmp, removed with everything in it at the end.
struct TScratchFolder {
  std::filesystem::path Path;
  explicit TScratchFolder(const std::string& Name) {
    std::string Template = "/tmp/quorvane-bench-" + Name + "-XXXXXX";
    if (::mkdtemp(Template.data()) == nullptr) throw std::filesystem::filesystem_error("mkdtemp", std::error_code(errno, std::generic_category()));
    Path = Template;
  }
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;
  ~TScratchFolder() {
    std::error_code Ignored;
    std::filesystem::remove_all(Path, Ignored);
  }
  std::string operator/(const std::string& Name) const { return (Path / Name).string(); }
};

/// Starts a program with its standard output to Out (-1: thrown away) and its errors thrown
/// away; the child's process id, or -1.
inline pid_t StartProgram(std::vector<std::string> Arguments, int Out = -1) {
  std::vector<char*> Argv;
  for (std::string& A : Arguments) Argv.push_back(A.data());
  Argv.push_back(nullptr);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  if (Out >= 0) posix_spawn_file_actions_adddup2(&Actions, Out, STDOUT_FILENO);
  else posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t Child = 0;
  const int Error = posix_spawn(&Child, Argv[0], &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  return Error == 0 ? Child : -1;
}

/// Runs a program to its end with its output thrown away; true when it exited with 0.
inline bool RunProgram(std::vector<std::string> Arguments) {
  const pid_t Child = StartProgram(std::move(Arguments));
  int Status = 0;
  if (Child < 0 || waitpid(Child, &Status, 0) < 0) return false;
  return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

/// Processor seconds used so far by this process (Who RUSAGE_SELF) or by its finished
/// children (RUSAGE_CHILDREN), over all their threads: the work done, whatever else the
/// machine runs.
inline double ProcessorSeconds(int Who) {
  rusage Usage{};
  ::getrusage(Who, &Usage);
  const auto Seconds = [](const timeval& T) { return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_usec) / 1e6; };
  return Seconds(Usage.ru_utime) + Seconds(Usage.ru_stime);
}

/// The most memory this process has held resident, in megabytes.
inline double PeakMegabytes() {
  rusage Usage{};
  ::getrusage(RUSAGE_SELF, &Usage);
  return static_cast<double>(Usage.ru_maxrss) / 1024.0;
}

}  // namespace qv::bench
