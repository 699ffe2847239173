// quorvane-cli's arguments, run inside this process: the input's lines are the arguments (each
// up to its first NUL, as a program gets them). Every run ends with status 0, 1 or 2, and JSON
// output is valid UTF-8. Names stay in the fuzzer's own folder, which holds one export of each
// kind and a signal data file, and its options file. Runs asking for more than two trainings
// per signal are left out: they only take longer.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzInput.h"
#include "cli/Cli.h"
#include "rtl/IniFiles.h"

namespace {

const char* const Samples[] = {"a.csv", "b.xml", "c.txt", "d.SAV", "out.txt", "SYS"};

// True when Text is well-formed UTF-8.
bool IsUtf8(std::string_view Text) {
  for (std::size_t i = 0; i < Text.size();) {
    const auto c = static_cast<unsigned char>(Text[i]);
    const std::size_t Length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (Length == 0 || i + Length > Text.size()) return false;
    char32_t Code = Length == 1 ? c : c & (0x7F >> Length);
    for (std::size_t k = 1; k < Length; ++k) {
      const auto Next = static_cast<unsigned char>(Text[i + k]);
      if ((Next & 0xC0) != 0x80) return false;
      Code = (Code << 6) | (Next & 0x3F);
    }
    const char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (Code < Least[Length] || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) return false;
    i += Length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace qv;
  SetIniWritesSynced(false);
  if (::chdir(fuzz::WorkFolder().c_str()) != 0) fuzz::Fail("cannot enter the fuzz folder");
  ::setenv("QUORVANE_OPTIONS", (fuzz::WorkFolder() + "SYS").c_str(), 1);
  std::string Csv, Xml = "<Row>\n", Txt = "h\nh\nh\n";
  for (int i = 0; i < 12; ++i) {
    const std::string Price = "1.08" + std::to_string(40 + i);
    Csv += "2024.03.04,10:00,1.1,1.2,1.0," + Price + ",5\r\n";
    for (int c = 0; c < 4; ++c) Xml += "<Cell><Data ss:Type=\"Number\" >" + Price + "</Data></Cell>\n";
    Txt += "d,o,h,l," + Price + "\n";
  }
  fuzz::WriteFile("a.csv", Csv);
  fuzz::WriteFile("b.xml", Xml);
  fuzz::WriteFile("c.txt", Txt);
  fuzz::WriteFile("d.SAV", "[Main]\r\nVal_1_01=1.0842\r\nVal_1_02=1.0847\r\nTimeFrame=3\r\nNotCalculated=1\r\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace qv;
  const std::string_view Input(reinterpret_cast<const char*>(Data), Size);
  std::vector<std::string> Arguments = {"quorvane-cli"};
  for (std::size_t Start = 0; Start <= Input.size() && Arguments.size() < 16;) {
    const std::size_t End = std::min(Input.find('\n', Start), Input.size());
    const std::string_view Line = Input.substr(Start, End - Start);
    Arguments.emplace_back(Line.substr(0, Line.find('\0')));
    if (Arguments.back().find('/') != std::string::npos) return 0;  // names stay in this folder
    Start = End + 1;
  }
  for (std::size_t i = 1; i + 1 < Arguments.size(); ++i)
    if (Arguments[i].starts_with("--runs") && std::atoi(Arguments[i + 1].c_str()) > 2) return 0;
  for (const std::string& Argument : Arguments)
    if (Argument.starts_with("--runs=") && std::atoi(Argument.c_str() + 7) > 2) return 0;
  std::vector<char*> Argv;
  for (std::string& Argument : Arguments) Argv.push_back(Argument.data());
  Argv.push_back(nullptr);

  // Standard output goes to a file, to be looked at afterwards.
  std::fflush(stdout);
  const int Saved = ::dup(STDOUT_FILENO);
  const int Out = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (Saved < 0 || Out < 0 || ::dup2(Out, STDOUT_FILENO) < 0) fuzz::Fail("cannot catch the standard output");
  ::close(Out);
  const int Status = QuorvaneCli(static_cast<int>(Arguments.size()), Argv.data());
  std::fflush(stdout);
  ::dup2(Saved, STDOUT_FILENO);
  ::close(Saved);

  if (Status < 0 || Status > 2) fuzz::Fail("an exit status other than 0, 1 or 2");
  std::string Output;
  TryReadFileBytes("out.txt", Output);
  // Text output passes the bytes of the prices as they are; JSON output (an object) never.
  if (Status == 0 && !Output.empty() && Output.front() == '{' && (!IsUtf8(Output) || !Output.ends_with("}\n")))
    fuzz::Fail("JSON output that is no valid UTF-8 JSON object");

  // What a run saved goes, so that the folder stays as it was.
  std::error_code Error;
  for (const auto& Entry : std::filesystem::directory_iterator(fuzz::WorkFolder(), Error)) {
    const std::string Name = Entry.path().filename().string();
    bool Sample = false;
    for (const char* Kept : Samples) Sample = Sample || Name == Kept;
    if (!Sample) std::filesystem::remove_all(Entry.path(), Error);
  }
  return 0;
}
