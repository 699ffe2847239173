// Shared by the fuzz targets: a private folder for the input written to disk, removed at exit.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "rtl/TextFiles.h"

namespace qv::fuzz {

/// Stops the run with a message: the fuzzer reports it as a crash with the input.
[[noreturn]] inline void Fail(const char* What) {
  std::fputs(What, stderr);
  std::fputc('\n', stderr);
  std::abort();
}

/// A folder of this process under the temporary folder, removed with what is in it at exit.
class TWorkFolder {
public:
  TWorkFolder() : FPath(TemporaryFolder() + "quorvane-fuzz-XXXXXX") {
    if (::mkdtemp(FPath.data()) == nullptr) Fail("cannot create the fuzz folder");
    FPath += '/';
  }
  ~TWorkFolder() {
    for (const char* Name : {"input.csv", "input.xml", "input.txt", "input.ini"}) ::unlink((FPath + Name).c_str());
    ::rmdir(FPath.c_str());
  }
  const std::string& Path() const { return FPath; }  // with a trailing separator

private:
  std::string FPath;
};

/// Writes the fuzzer's bytes to the file Name of the work folder and returns its path.
inline std::string WriteInput(const char* Name, const std::uint8_t* Data, std::size_t Size) {
  static const TWorkFolder Folder;
  const std::string Path = Folder.Path() + Name;
  const int Handle = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (Handle < 0) Fail("cannot create the input file");
  if (WriteFileBytes(Handle, std::string_view(reinterpret_cast<const char*>(Data), Size)) != 0) Fail("cannot write the input file");
  ::close(Handle);
  return Path;
}

}  // namespace qv::fuzz
