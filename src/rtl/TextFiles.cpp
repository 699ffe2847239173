#include "rtl/TextFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "rtl/Exceptions.h"
#include "rtl/SignalCleanup.h"

namespace qv {

namespace {
const char* const SFOpenError = "Cannot open file \"%s\". %s";
const char* const SFCreateError = "Cannot create file \"%s\". %s";
const char* const SFileNotFound = "File not found";
const char* const SPathNotFound = "Path not found";
const char* const SAccessDenied = "Access denied";
const char* const SInOutError = "I/O error %d";
const char* const SNotRegularFile = "Not a regular file";
constexpr std::size_t ChunkSize = 65536;  // bytes asked of the system per read

// Reads up to Size bytes, going on after interruptions; the count, or -1 with errno set.
ssize_t ReadSome(int Handle, char* Buffer, std::size_t Size) {
  for (;;) {
    const ssize_t Count = ::read(Handle, Buffer, Size);
    if (Count >= 0 || errno != EINTR) return Count;
  }
}
}  // namespace

std::string ImportErrorText(int ErrorNumber) {
  switch (ErrorNumber) {
    case ENOENT: return SFileNotFound;
    case ENOTDIR: return SPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENotRegularFile: return SAccessDenied;
    default: return FormatMessage(SInOutError, ErrorNumber);
  }
}

int OpenRegularFile(const std::string& FileName, int& Error) {
  // Looked at before opening, so that a device is never opened at all; and again on the open
  // handle, in case the name was changed in between. O_NONBLOCK keeps a pipe from waiting
  // for a writer.
  const auto Kind = [&Error](const struct stat& Info) {
    if (S_ISREG(Info.st_mode)) return true;
    Error = S_ISDIR(Info.st_mode) ? EISDIR : ENotRegularFile;
    return false;
  };
  struct stat Info {};
  if (::stat(FileName.c_str(), &Info) != 0) {
    Error = errno;
    return -1;
  }
  if (!Kind(Info)) return -1;
  const int Handle = ::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (Handle < 0) {
    Error = errno;
    return -1;
  }
  if (::fstat(Handle, &Info) != 0 || !Kind(Info)) {
    if (Error == 0) Error = errno;
    ::close(Handle);
    return -1;
  }
  Error = 0;
  return Handle;
}

// ---------------------------------------------------------------------------------------
// TTextLineReader

TTextLineReader::TTextLineReader(const std::string& FileName) {
  FHandle = OpenRegularFile(FileName, FError);
  if (FHandle < 0) {
    FEnded = true;
    return;
  }
  struct stat Info {};
  if (::fstat(FHandle, &Info) == 0) FFileSize = static_cast<std::size_t>(Info.st_size);
}

TTextLineReader TTextLineReader::OfText(std::string_view Text) {
  TTextLineReader Reader;
  Reader.FText = Text.data() != nullptr ? Text : std::string_view("", 0);
  Reader.FEnded = true;
  Reader.FFileSize = Text.size();
  Reader.FEnd = Text.size();
  return Reader;
}

TTextLineReader::TTextLineReader(TTextLineReader&& Other) noexcept
    : FHandle(std::exchange(Other.FHandle, -1)),
      FError(Other.FError),
      FEnded(Other.FEnded),
      FFileSize(Other.FFileSize),
      FBuffer(std::move(Other.FBuffer)),
      FText(Other.FText),
      FBegin(Other.FBegin),
      FEnd(Other.FEnd) {}

TTextLineReader::~TTextLineReader() {
  if (FHandle >= 0) ::close(FHandle);
}

bool TTextLineReader::Fill() {
  if (FEnded) return false;
  // Keep only what has not been returned; grow only when one line fills the whole buffer.
  if (FBegin > 0) {
    std::memmove(FBuffer.data(), FBuffer.data() + FBegin, FEnd - FBegin);
    FEnd -= FBegin;
    FBegin = 0;
  }
  if (FBuffer.size() - FEnd < ChunkSize / 2) FBuffer.resize(std::max(FBuffer.size() * 2, ChunkSize));
  const ssize_t Count = ReadSome(FHandle, FBuffer.data() + FEnd, FBuffer.size() - FEnd);
  if (Count <= 0) {
    if (Count < 0) FError = errno;
    FEnded = true;
    return false;
  }
  FEnd += static_cast<std::size_t>(Count);
  return true;
}

bool TTextLineReader::ReadLine(std::string_view& Line) {
  std::size_t Scan = FBegin;  // where the search for a line end goes on
  for (;;) {
    const char* Data = this->Data();
    std::size_t i = Scan;
    while (i < FEnd && Data[i] != '\r' && Data[i] != '\n') ++i;
    if (i < FEnd) {
      // A CR at the end of what is held may be the first half of CR LF: look further first.
      if (Data[i] == '\r' && i + 1 == FEnd && !FEnded) {
        Scan = i - FBegin;
        if (Fill()) {
          Scan += FBegin;
          continue;
        }
        if (FError != 0) return false;
        Data = this->Data();
        i = FBegin + Scan;
      }
      Line = std::string_view(Data + FBegin, i - FBegin);
      std::size_t Next = i + 1;
      if (Data[i] == '\r' && Next < FEnd && Data[Next] == '\n') ++Next;
      FBegin = Next;
      return true;
    }
    Scan = FEnd - FBegin;
    if (!Fill()) {
      if (FError != 0 || FBegin == FEnd) return false;
      Line = std::string_view(this->Data() + FBegin, FEnd - FBegin);  // the last line has no line end
      FBegin = FEnd;
      return true;
    }
    Scan += FBegin;
  }
}

// ---------------------------------------------------------------------------------------
// Whole files

int ReadHandleBytes(int Handle, std::string& Contents) {
  Contents.clear();
  struct stat Info {};
  if (::fstat(Handle, &Info) == 0 && S_ISREG(Info.st_mode)) Contents.reserve(static_cast<std::size_t>(Info.st_size));
  char Buffer[ChunkSize];
  for (;;) {
    const ssize_t Count = ReadSome(Handle, Buffer, sizeof Buffer);
    if (Count == 0) return 0;
    if (Count < 0) {
      const int Error = errno;
      Contents.clear();
      return Error;
    }
    Contents.append(Buffer, static_cast<std::size_t>(Count));
  }
}

int TryReadFileBytes(const std::string& FileName, std::string& Contents) {
  Contents.clear();
  int Error = 0;
  const int Handle = OpenRegularFile(FileName, Error);
  if (Handle < 0) return Error;
  Error = ReadHandleBytes(Handle, Contents);
  ::close(Handle);
  return Error;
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
  if (ErrorNumber == ENotRegularFile) return SNotRegularFile;
  // strerror follows LC_MESSAGES, which the window sets from the environment; the system's
  // messages are English whatever the user's language.
  const char* Text = ::strerrordesc_np(ErrorNumber);
  return Text != nullptr ? std::string(Text) : FormatMessage("Unknown error %d", ErrorNumber);
}

namespace {
// All lines of a file, or the error number of the failure.
int ReadAllLines(const std::string& FileName, std::vector<std::string>& Lines) {
  TTextLineReader Reader(FileName);
  std::string_view Line;
  while (Reader.ReadLine(Line)) Lines.emplace_back(Line);
  if (Reader.Error() != 0) Lines.clear();
  return Reader.Error();
}
}  // namespace

std::vector<std::string> ReadTextLines(const std::string& FileName) {
  std::vector<std::string> Lines;
  if (const int Error = ReadAllLines(FileName, Lines); Error != 0)
    throw EFOpenError(FormatMessage(SFOpenError, {FileName, SystemErrorText(Error)}));
  return Lines;
}

std::vector<std::string> ReadTextFileForImport(const std::string& FileName) {
  std::vector<std::string> Lines;
  if (const int Error = ReadAllLines(FileName, Lines); Error != 0) throw EInOutError(ImportErrorText(Error));
  return Lines;
}

// ---------------------------------------------------------------------------------------
// Temporary files

std::string TemporaryFolder() {
  const char* Folder = std::getenv("TMPDIR");
  std::string Result = Folder != nullptr && *Folder != '\0' ? Folder : "/tmp";
  if (Result.back() != '/') Result += '/';
  return Result;
}

TTemporaryFile WriteTextFileExclusive(std::string_view Contents, std::string_view Prefix, std::string_view Suffix) {
  std::string Path = TemporaryFolder();
  Path += Prefix;
  Path += "XXXXXX";
  Path += Suffix;
  // mkstemps creates the file with O_CREAT | O_EXCL and mode 0600, so no other user can read
  // it and no earlier file of that name (or a planted link) is ever opened. The signals that
  // remove it wait until it is owned, so that it cannot be left behind in between.
  TTemporaryFile File;
  int Handle = -1;
  {
    const TSignalsHeld Held;
    Handle = ::mkostemps(Path.data(), static_cast<int>(Suffix.size()), O_CLOEXEC);
    if (Handle >= 0) File = TTemporaryFile(Path);
  }
  if (Handle < 0) throw EFCreateError(FormatMessage(SFCreateError, {Path, SystemErrorText(errno)}));
  int Error = WriteFileBytes(Handle, Contents);
  if (::close(Handle) != 0 && Error == 0) Error = errno;
  if (Error != 0) throw EFCreateError(FormatMessage(SFCreateError, {Path, SystemErrorText(Error)}));
  return File;
}

bool SameFile(const std::string& A, const std::string& B) {
  struct stat First {};
  struct stat Second {};
  return ::stat(A.c_str(), &First) == 0 && ::stat(B.c_str(), &Second) == 0 && First.st_dev == Second.st_dev &&
         First.st_ino == Second.st_ino;
}

void WriteTextFileWhole(const std::string& FileName, std::string_view Contents) {
  WriteTextFileWhole(FileName, [Contents](const TTextSink& Write) { Write(Contents); });
}

void WriteTextFileWhole(const std::string& FileName, const std::function<void(const TTextSink&)>& Produce) {
  // A new file beside the old one, renamed over it once written whole and on disk: the file
  // holds its old content or all of the new, never a part.
  const std::size_t Slash = FileName.rfind('/');
  std::string Sibling = Slash == std::string::npos ? std::string() : FileName.substr(0, Slash + 1);
  Sibling += ".quorvane-XXXXXX";
  const int Handle = ::mkostemp(Sibling.data(), O_CLOEXEC);
  if (Handle < 0) throw EFCreateError(FormatMessage(SFCreateError, {FileName, SystemErrorText(errno)}));
  int Error = 0;
  try {
    Produce([&](std::string_view Piece) {
      if (Error == 0) Error = WriteFileBytes(Handle, Piece);
    });
  } catch (...) {
    ::close(Handle);
    ::unlink(Sibling.c_str());
    throw;
  }
  // Readable by others as a file the user saves normally is (mkostemp made it owner-only).
  const mode_t Mask = ::umask(0);
  ::umask(Mask);
  if (Error == 0 && ::fchmod(Handle, 0666 & ~Mask) != 0) Error = errno;
  if (Error == 0 && ::fsync(Handle) != 0) Error = errno;
  if (::close(Handle) != 0 && Error == 0) Error = errno;
  if (Error == 0 && ::rename(Sibling.c_str(), FileName.c_str()) != 0) Error = errno;
  if (Error != 0) {
    ::unlink(Sibling.c_str());
    throw EFCreateError(FormatMessage(SFCreateError, {FileName, SystemErrorText(Error)}));
  }
}

bool DeleteFile(const std::string& FileName) {
  struct stat Info {};
  if (::lstat(FileName.c_str(), &Info) != 0 || S_ISDIR(Info.st_mode)) return false;
  return ::unlink(FileName.c_str()) == 0;
}

TTemporaryFile::TTemporaryFile(std::string Path) : FPath(std::move(Path)) {
  if (!FPath.empty()) FSlot = RemoveOnSignal(FPath);
}

TTemporaryFile::TTemporaryFile(TTemporaryFile&& Other) noexcept
    : FPath(std::exchange(Other.FPath, {})), FSlot(std::exchange(Other.FSlot, -1)) {}

TTemporaryFile& TTemporaryFile::operator=(TTemporaryFile&& Other) noexcept {
  if (this != &Other) {
    Remove();
    FPath = std::exchange(Other.FPath, {});
    FSlot = std::exchange(Other.FSlot, -1);
  }
  return *this;
}

void TTemporaryFile::Remove() noexcept {
  if (FSlot >= 0) {
    UnlinkAndForget(FSlot);
  } else if (!FPath.empty()) {
    ::unlink(FPath.c_str());
  }
  FSlot = -1;
  FPath.clear();
}

std::string TTemporaryFile::Release() noexcept {
  if (FSlot >= 0) Forget(FSlot);
  FSlot = -1;
  return std::exchange(FPath, {});
}

}  // namespace qv
