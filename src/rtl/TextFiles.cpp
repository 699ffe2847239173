#include "rtl/TextFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include "rtl/ContentDigest.h"
#include "rtl/Exceptions.h"
#include "rtl/OutputFiles.h"
#include "rtl/SignalCleanup.h"
#include "rtl/SysUtils.h"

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

namespace {
// What a name that is no regular file is, in words ("is a pipe").
std::string KindWords(int ErrorNumber, std::string_view FileName) {
  struct stat Info {};
  if (ErrorNumber == EISDIR) return "is a folder";
  if (::stat(std::string(FileName).c_str(), &Info) != 0) return "is not a regular file";
  if (S_ISFIFO(Info.st_mode)) return "is a pipe";
  if (S_ISCHR(Info.st_mode) || S_ISBLK(Info.st_mode)) return "is a device";
  if (S_ISSOCK(Info.st_mode)) return "is a socket";
  if (S_ISDIR(Info.st_mode)) return "is a folder";
  return "is not a regular file";
}
}  // namespace

std::string ImportErrorText(int ErrorNumber, std::string_view FileName) {
  switch (ErrorNumber) {
    case ENOENT: return SFileNotFound;
    case ENOTDIR: return SPathNotFound;
    case EISDIR:
    case ENotRegularFile:
      if (!FileName.empty()) return std::string(SAccessDenied) + " (" + std::string(FileName) + " " + KindWords(ErrorNumber, FileName) + ")";
      return SAccessDenied;
    case EACCES:
    case EPERM: return SAccessDenied;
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

TTextLineReader::TTextLineReader(const std::string& FileName, TContentDigest* Digest) : FDigest(Digest) {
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
  if (!Text.empty()) Reader.FLastByte = Text.back();
  return Reader;
}

TTextLineReader::TTextLineReader(TTextLineReader&& Other) noexcept
    : FHandle(std::exchange(Other.FHandle, -1)),
      FError(Other.FError),
      FEnded(Other.FEnded),
      FFileSize(Other.FFileSize),
      FDigest(Other.FDigest),
      FLastByte(Other.FLastByte),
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
  if (FDigest != nullptr) FDigest->Add(std::string_view(FBuffer.data() + FEnd, static_cast<std::size_t>(Count)));
  FEnd += static_cast<std::size_t>(Count);
  FLastByte = FBuffer[FEnd - 1];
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
  if (const int Error = ReadAllLines(FileName, Lines); Error != 0) throw EInOutError(ImportErrorText(Error, FileName));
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

long ProcessNumberText(std::string_view Text) {
  // Up to nine digits: every process number fits, and no text overflows.
  if (Text.empty() || Text.size() > 9 || Text.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  long Number = 0;
  for (const char c : Text) Number = Number * 10 + (c - '0');
  return Number;
}

void RemoveFilesOfEndedPrograms(int Folder, const char* Path, const std::function<long(std::string_view Name)>& OwnerOf) {
  const int Handle = ::openat(Folder, Path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Handle < 0) return;
  DIR* Listing = ::fdopendir(Handle);
  if (Listing == nullptr) {
    ::close(Handle);
    return;
  }
  const uid_t User = ::geteuid();
  while (const dirent* Entry = ::readdir(Listing)) {
    const long Owner = OwnerOf(Entry->d_name);
    if (Owner <= 0 || Owner == ::getpid() || ::kill(static_cast<pid_t>(Owner), 0) == 0 || errno != ESRCH) continue;
    struct stat Info {};
    if (::fstatat(Handle, Entry->d_name, &Info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(Info.st_mode) && Info.st_uid == User)
      ::unlinkat(Handle, Entry->d_name, 0);
  }
  ::closedir(Listing);
}

namespace {
// The process number in a name Prefix + "<pid>-" + six characters + Suffix, or 0.
long ExclusiveOwner(std::string_view Entry, std::string_view Prefix, std::string_view Suffix) {
  constexpr std::size_t Unique = 6;
  if (!Entry.starts_with(Prefix) || !Entry.ends_with(Suffix) || Entry.size() < Prefix.size() + Suffix.size() + Unique + 2)
    return 0;
  Entry = Entry.substr(Prefix.size(), Entry.size() - Prefix.size() - Suffix.size());
  if (Entry[Entry.size() - Unique - 1] != '-') return 0;
  return ProcessNumberText(Entry.substr(0, Entry.size() - Unique - 1));
}

// Once per program, per kind of name: the files of that kind that killed programs left.
void SweepOnce(const std::string& Folder, std::string_view Prefix, std::string_view Suffix) {
  static std::mutex Guard;
  static std::set<std::string> Swept;
  {
    const std::lock_guard Lock(Guard);
    if (!Swept.insert(Folder + '\n' + std::string(Prefix) + '\n' + std::string(Suffix)).second) return;
  }
  RemoveFilesOfEndedPrograms(AT_FDCWD, Folder.c_str(),
                             [&](std::string_view Entry) { return ExclusiveOwner(Entry, Prefix, Suffix); });
}
}  // namespace

TTemporaryFile WriteTextFileExclusive(std::string_view Contents, std::string_view Prefix, std::string_view Suffix) {
  const std::string Folder = TemporaryFolder();
  SweepOnce(Folder, Prefix, Suffix);
  std::string Path = Folder;
  Path += Prefix;
  Path += IntToStr(::getpid());
  Path += "-XXXXXX";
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
  const auto Refuse = [&FileName](int Error) {
    throw EFCreateError(FormatMessage(SFCreateError, {FileName, OutputErrorText(Error)}));
  };
  TOutputPlace Place;
  if (const int Error = FindOutputPlace(FileName, Place); Error != 0) Refuse(Error);
  RemoveLeftReplacements(Place);
  TTemporaryFile Copy;
  const int Handle = CreateReplacement(Place, Copy);
  if (Handle < 0) Refuse(errno);
  int Error = 0;
  try {
    Produce([&](std::string_view Piece) {
      if (Error == 0) Error = WriteFileBytes(Handle, Piece);
    });
  } catch (...) {
    ::close(Handle);
    throw;  // the copy goes with Copy
  }
  if (Error == 0 && Place.Exists) {
    // The old file's owner where allowed (a change of owner may clear set-id bits, so it
    // comes first), then its permissions; a new file has the default mode already.
    if (::fchown(Handle, Place.Owner, Place.Group) != 0) { /* not ours to give away: keep ours */ }
    if (::fchmod(Handle, Place.Mode) != 0) Error = errno;
  }
  if (Error == 0 && ::fsync(Handle) != 0) Error = errno;
  if (::close(Handle) != 0 && Error == 0) Error = errno;
  if (Error == 0) Error = PutInPlace(Place, Copy);
  if (Error != 0) Refuse(Error);
  SyncFolder(Place);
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
