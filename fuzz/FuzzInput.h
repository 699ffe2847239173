// Shared by the fuzz targets: a private folder for the input written to disk, removed at exit,
// and application services that answer from the input instead of asking anybody.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "rtl/AppServices.h"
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
    std::error_code Error;
    std::filesystem::remove_all(FPath, Error);
  }
  const std::string& Path() const { return FPath; }  // with a trailing separator

private:
  std::string FPath;
};

/// The work folder of this process.
inline const std::string& WorkFolder() {
  static const TWorkFolder Folder;
  return Folder.Path();
}

/// Writes bytes to the file Name of the work folder and returns its path.
inline std::string WriteFile(const std::string& Name, std::string_view Bytes) {
  const std::string Path = WorkFolder() + Name;
  const int Handle = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (Handle < 0) Fail("cannot create the input file");
  if (WriteFileBytes(Handle, Bytes) != 0) Fail("cannot write the input file");
  ::close(Handle);
  return Path;
}

/// Writes the fuzzer's bytes to the file Name of the work folder and returns its path.
inline std::string WriteInput(const char* Name, const std::uint8_t* Data, std::size_t Size) {
  return WriteFile(Name, std::string_view(reinterpret_cast<const char*>(Data), Size));
}

/// Services that show nothing: questions get Answer, the open dialog gives OpenFile once, the
/// save dialog gives SaveFile once.
class TFuzzServices : public TApplicationServices {
public:
  TModalResult MessageBox(std::string_view, std::string_view, TMsgDlgType, TMsgDlgButtons Buttons) override {
    return Buttons == TMsgDlgButtons::YesNo ? Answer : TModalResult::OK;
  }
  void ShowException(std::string_view) override {}
  bool ExecuteOpenDialog(TFileDialog& Dialog) override { return Take(OpenFile, Dialog); }
  bool ExecuteSaveDialog(TFileDialog& Dialog) override { return Take(SaveFile, Dialog); }
  void ProcessMessages() override {}
  bool ShellOpen(std::string_view) override { return true; }

  TModalResult Answer = TModalResult::No;
  std::optional<std::string> OpenFile;
  std::optional<std::string> SaveFile;

private:
  static bool Take(std::optional<std::string>& File, TFileDialog& Dialog) {
    if (!File) return false;
    Dialog.FileName = *File;
    File.reset();
    return true;
  }
};

}  // namespace qv::fuzz
