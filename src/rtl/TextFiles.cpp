#include "rtl/TextFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "rtl/Classes.h"
#include "rtl/Exceptions.h"

namespace qv {

namespace {
const char* const SFOpenError = "Cannot open file \"%s\". %s";
const char* const SFCreateError = "Cannot create file \"%s\". %s";
const char* const SFileNotFound = "File not found";
const char* const SPathNotFound = "Path not found";
const char* const SAccessDenied = "Access denied";
const char* const SInOutError = "I/O error %d";

// The platform's input/output text for an error number.
std::string InOutErrorText(int ErrorNumber) {
  switch (ErrorNumber) {
    case ENOENT: return SFileNotFound;
    case ENOTDIR: return SPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return SAccessDenied;
    default: return FormatMessage(SInOutError, ErrorNumber);
  }
}
}  // namespace

int TryReadFileBytes(const std::string& FileName, std::string& Contents) {
  Contents.clear();
  const int Handle = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (Handle < 0) return errno;
  struct stat Info {};
  if (::fstat(Handle, &Info) == 0) {
    if (S_ISDIR(Info.st_mode)) {
      ::close(Handle);
      return EISDIR;
    }
    if (S_ISREG(Info.st_mode)) Contents.reserve(static_cast<std::size_t>(Info.st_size));
  }
  char Buffer[65536];
  for (;;) {
    const ssize_t Count = ::read(Handle, Buffer, sizeof Buffer);
    if (Count == 0) break;
    if (Count < 0) {
      if (errno == EINTR) continue;
      const int Error = errno;
      ::close(Handle);
      Contents.clear();
      return Error;
    }
    Contents.append(Buffer, static_cast<std::size_t>(Count));
  }
  ::close(Handle);
  return 0;
}

int WriteFileBytes(int Handle, std::string_view Bytes) {
  while (!Bytes.empty()) {
    const ssize_t Count = ::write(Handle, Bytes.data(), Bytes.size());
    if (Count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (Count == 0) return EIO;  // a regular file never accepts nothing; avoid looping forever
    Bytes.remove_prefix(static_cast<std::size_t>(Count));
  }
  return 0;
}

std::string SystemErrorText(int ErrorNumber) {
  // strerror follows LC_MESSAGES, which the window sets from the environment; the system's
  // messages are English whatever the user's language.
  const char* Text = ::strerrordesc_np(ErrorNumber);
  return Text != nullptr ? std::string(Text) : FormatMessage("Unknown error %d", ErrorNumber);
}

std::vector<std::string> ReadTextLines(const std::string& FileName) {
  std::string Contents;
  if (const int Error = TryReadFileBytes(FileName, Contents); Error != 0)
    throw EFOpenError(FormatMessage(SFOpenError, {FileName, SystemErrorText(Error)}));
  return SplitLines(Contents);
}

std::vector<std::string> ReadTextFileForImport(const std::string& FileName) {
  std::string Contents;
  if (const int Error = TryReadFileBytes(FileName, Contents); Error != 0)
    throw EInOutError(InOutErrorText(Error));
  return SplitLines(Contents);
}

std::string TemporaryFolder() {
  const char* Folder = std::getenv("TMPDIR");
  std::string Result = Folder != nullptr && *Folder != '\0' ? Folder : "/tmp";
  if (Result.back() != '/') Result += '/';
  return Result;
}

std::string WriteTextFileExclusive(std::string_view Contents, std::string_view Prefix,
                                   std::string_view Suffix) {
  std::string Path = TemporaryFolder();
  Path += Prefix;
  Path += "XXXXXX";
  Path += Suffix;
  // mkstemps creates the file with O_CREAT | O_EXCL and mode 0600, so no other user can read
  // it and no earlier file of that name (or a planted link) is ever opened.
  const int Handle = ::mkostemps(Path.data(), static_cast<int>(Suffix.size()), O_CLOEXEC);
  if (Handle < 0) throw EFCreateError(FormatMessage(SFCreateError, {Path, SystemErrorText(errno)}));
  int Error = WriteFileBytes(Handle, Contents);
  if (::close(Handle) != 0 && Error == 0) Error = errno;
  if (Error != 0) {
    ::unlink(Path.c_str());
    throw EFCreateError(FormatMessage(SFCreateError, {Path, SystemErrorText(Error)}));
  }
  return Path;
}

bool DeleteFile(const std::string& FileName) {
  struct stat Info {};
  if (::lstat(FileName.c_str(), &Info) != 0 || S_ISDIR(Info.st_mode)) return false;
  return ::unlink(FileName.c_str()) == 0;
}

TTemporaryFile& TTemporaryFile::operator=(TTemporaryFile&& Other) noexcept {
  if (this != &Other) {
    Remove();
    FPath = Other.Release();
  }
  return *this;
}

void TTemporaryFile::Remove() noexcept {
  if (!FPath.empty()) ::unlink(FPath.c_str());
  FPath.clear();
}

std::string TTemporaryFile::Release() noexcept {
  std::string Path = std::move(FPath);
  FPath.clear();
  return Path;
}

}  // namespace qv
