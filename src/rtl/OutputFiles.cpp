#include "rtl/OutputFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <utility>
#include <vector>

#include "rtl/Exceptions.h"
#include "rtl/SignalCleanup.h"
#include "rtl/SysUtils.h"
#include "rtl/TextFiles.h"

namespace qv {

namespace {

const char* const SFCreateError = "Cannot create file \"%s\". %s";
const char* const SPlantedLink = "A link that another user made in a shared folder is not followed";
const char* const SInputFile = "It is a file this command reads";
constexpr int MaxLinks = 40;  // as the kernel allows in one path

// A folder the walk has reached: its handle, its path as walked and its status.
struct TFolder {
  TFolderHandle Handle;
  std::string Path;
  struct stat Info {};
};

bool Open(TFolder& Folder, int Handle, std::string Path) {
  if (Handle < 0) return false;
  Folder.Handle = TFolderHandle(Handle);
  Folder.Path = std::move(Path);
  return ::fstat(Handle, &Folder.Info) == 0;
}

bool OpenStart(TFolder& Folder, bool Absolute) {
  return Open(Folder, ::open(Absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC), Absolute ? "/" : "");
}

// The names of a path still to walk, the next one last; "." and empty names walk nowhere.
void PushNames(std::vector<std::string>& Rest, std::string_view Path) {
  std::vector<std::string> Names;
  for (std::size_t Start = 0; Start <= Path.size();) {
    std::size_t End = Path.find('/', Start);
    if (End == std::string_view::npos) End = Path.size();
    const std::string_view Name = Path.substr(Start, End - Start);
    if (!Name.empty() && Name != ".") Names.emplace_back(Name);
    Start = End + 1;
  }
  Rest.insert(Rest.end(), Names.rbegin(), Names.rend());
}

// The path of the folder above a walked one. A walked path holds no link, so dropping its
// last name is where ".." leads.
std::string ParentPath(const std::string& Path) {
  if (Path == "/") return Path;
  if (Path.empty() || Path == "../" || Path.ends_with("/../")) return Path + "../";
  const std::size_t Slash = Path.rfind('/', Path.size() - 2);
  return Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
}

// Whether a link may be followed, by the rule of the kernel's protected_symlinks: in a folder
// that everybody may write to and that has the sticky bit (/tmp), only a link of the user or
// of the folder's owner; anyone can plant a link there to something of someone else.
bool MayFollow(const struct stat& Folder, const struct stat& Link) {
  const bool Shared = (Folder.st_mode & S_ISVTX) != 0 && (Folder.st_mode & S_IWOTH) != 0;
  return !Shared || Link.st_uid == ::geteuid() || Link.st_uid == Folder.st_uid;
}

int KindError(const struct stat& Info) { return S_ISDIR(Info.st_mode) ? EISDIR : ENotRegularFile; }

std::string LinkText(int Folder, const std::string& Name) {
  std::string Text(PATH_MAX, '\0');
  const ssize_t Length = ::readlinkat(Folder, Name.c_str(), Text.data(), Text.size());
  Text.resize(Length > 0 ? static_cast<std::size_t>(Length) : 0);
  return Text;
}

// What the walk found at the end of a file's path.
struct TFound {
  std::string Name;
  bool Exists = false;
  struct stat Info {};
};

// Walks the names of Rest from Folder, link by link. With File set, the last name is the
// file: it is looked at, not entered, and described in Found. Returns 0 or the error number.
int Walk(TFolder& Folder, std::vector<std::string> Rest, bool File, bool Create, TFound& Found) {
  int Links = 0;
  while (!Rest.empty()) {
    const std::string Name = std::move(Rest.back());
    Rest.pop_back();
    const bool Last = File && Rest.empty();
    if (Name == "..") {
      if (Last) return EISDIR;
      if (!Open(Folder, ::openat(Folder.Handle.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC), ParentPath(Folder.Path)))
        return errno;
      continue;
    }
    struct stat Entry {};
    const bool Present = ::fstatat(Folder.Handle.Get(), Name.c_str(), &Entry, AT_SYMLINK_NOFOLLOW) == 0;
    if (!Present && errno != ENOENT) return errno;
    if (Present && S_ISLNK(Entry.st_mode)) {
      if (!MayFollow(Folder.Info, Entry)) return EPlantedLink;
      if (++Links > MaxLinks) return ELOOP;
      const std::string Target = LinkText(Folder.Handle.Get(), Name);
      if (Target.empty()) return ENOENT;
      if (Last) {
        // What a link leads to is looked at first: /proc/self/fd/1 names a pipe or a terminal
        // by a text that is no path.
        struct stat Led {};
        if (::fstatat(Folder.Handle.Get(), Name.c_str(), &Led, 0) == 0 && !S_ISREG(Led.st_mode)) return KindError(Led);
        if (Target.back() == '/') return EISDIR;
      }
      if (Target.front() == '/' && !OpenStart(Folder, true)) return errno;
      PushNames(Rest, Target);
      continue;
    }
    if (Last) {
      Found.Name = Name;
      Found.Exists = Present;
      Found.Info = Entry;
      return Present && !S_ISREG(Entry.st_mode) ? KindError(Entry) : 0;
    }
    if (!Present) {
      if (!Create) return ENOENT;
      if (::mkdirat(Folder.Handle.Get(), Name.c_str(), S_IRWXU) != 0 && errno != EEXIST) return errno;
    } else if (!S_ISDIR(Entry.st_mode)) {
      return ENOTDIR;
    }
    // O_NOFOLLOW: a link put there since the look is refused, not followed.
    const int Next = ::openat(Folder.Handle.Get(), Name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (!Open(Folder, Next, Folder.Path + Name + "/")) return errno;
  }
  return File ? EISDIR : 0;  // the path ended on a folder ("..", ".", a link to a folder)
}

bool SameNode(const struct stat& A, const struct stat& B) { return A.st_dev == B.st_dev && A.st_ino == B.st_ino; }

// The process number in a replacement's name ".NAME.<pid>-<n>.tmp", or 0 when Entry is no
// such name.
long ReplacementOwner(std::string_view Entry, std::string_view Name) {
  const std::string Prefix = "." + std::string(Name) + ".";
  if (!Entry.starts_with(Prefix) || !Entry.ends_with(".tmp")) return 0;
  Entry = Entry.substr(Prefix.size(), Entry.size() - Prefix.size() - 4);
  const std::size_t Dash = Entry.find('-');
  if (Dash == std::string_view::npos) return 0;
  const std::string_view Count = Entry.substr(Dash + 1);
  if (Count.empty() || Count.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  return ProcessNumberText(Entry.substr(0, Dash));
}

}  // namespace

// ---------------------------------------------------------------------------------------

TFolderHandle::~TFolderHandle() {
  if (FHandle >= 0) ::close(FHandle);
}

TFolderHandle::TFolderHandle(TFolderHandle&& Other) noexcept : FHandle(std::exchange(Other.FHandle, -1)) {}

TFolderHandle& TFolderHandle::operator=(TFolderHandle&& Other) noexcept {
  if (this != &Other) {
    if (FHandle >= 0) ::close(FHandle);
    FHandle = std::exchange(Other.FHandle, -1);
  }
  return *this;
}

bool NoWriteBits(unsigned Mode) { return (Mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

int FindOutputPlace(const std::string& FileName, TOutputPlace& Place, std::span<const std::string> Inputs,
                    bool CreateFolders) {
  if (FileName.empty()) return ENOENT;
  if (FileName.back() == '/') return EISDIR;  // a name without a file part
  TFolder Folder;
  if (!OpenStart(Folder, FileName.front() == '/')) return errno;
  std::vector<std::string> Names;
  PushNames(Names, FileName);
  TFound Found;
  if (const int Error = Walk(Folder, std::move(Names), true, CreateFolders, Found); Error != 0) return Error;
  const int Handle = Folder.Handle.Get();
  if (NoWriteBits(Folder.Info.st_mode) || ::faccessat(Handle, ".", W_OK | X_OK, 0) != 0) return EACCES;
  if (Found.Exists) {
    if (NoWriteBits(Found.Info.st_mode) || ::faccessat(Handle, Found.Name.c_str(), W_OK, 0) != 0) return EACCES;
    for (const std::string& Input : Inputs) {
      struct stat Read {};
      if (::stat(Input.c_str(), &Read) == 0 && SameNode(Read, Found.Info)) return EInputFile;
    }
  }
  Place.Folder = std::move(Folder.Handle);
  Place.FolderPath = std::move(Folder.Path);
  Place.Name = std::move(Found.Name);
  Place.Exists = Found.Exists;
  Place.Mode = Found.Info.st_mode & 07777;
  Place.Owner = Found.Info.st_uid;
  Place.Group = Found.Info.st_gid;
  return 0;
}

std::string OutputErrorText(int Error) {
  switch (Error) {
    case EPlantedLink: return SPlantedLink;
    case EInputFile: return SInputFile;
    default: return SystemErrorText(Error);
  }
}

void CheckOutputFile(const std::string& FileName, std::span<const std::string> Inputs) {
  TOutputPlace Place;
  if (const int Error = FindOutputPlace(FileName, Place, Inputs); Error != 0)
    throw EFCreateError(FormatMessage(SFCreateError, {FileName, OutputErrorText(Error)}));
}

int MakeFolders(const std::string& Folder) {
  if (Folder.empty()) return 0;
  TFolder Walked;
  if (!OpenStart(Walked, Folder.front() == '/')) return errno;
  std::vector<std::string> Names;
  PushNames(Names, Folder);
  TFound Unused;
  return Walk(Walked, std::move(Names), false, true, Unused);
}

int CreateReplacement(const TOutputPlace& Place, TTemporaryFile& Copy) {
  static std::atomic<unsigned> Counter{0};
  const auto Clock = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (int Attempt = 0; Attempt < 100; ++Attempt) {
    const std::string Name = "." + Place.Name + "." + IntToStr(::getpid()) + "-" +
                             IntToStr(static_cast<long long>((Clock + Counter++) % 1000000007ull)) + ".tmp";
    const TSignalsHeld Held;
    const int Handle = ::openat(Place.Folder.Get(), Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (Handle >= 0) Copy = TTemporaryFile(Place.FolderPath + Name);
    if (Handle >= 0 || errno != EEXIST) return Handle;
  }
  errno = EEXIST;
  return -1;
}

void RemoveLeftReplacements(const TOutputPlace& Place) {
  RemoveFilesOfEndedPrograms(Place.Folder.Get(), ".",
                             [&Place](std::string_view Entry) { return ReplacementOwner(Entry, Place.Name); });
}

int PutInPlace(const TOutputPlace& Place, TTemporaryFile& Copy) {
  const std::string Name = ExtractFileName(Copy.Path());
  if (::renameat(Place.Folder.Get(), Name.c_str(), Place.Folder.Get(), Place.Name.c_str()) != 0) return errno;
  Copy.Release();  // it is the file now
  return 0;
}

void SyncFolder(const TOutputPlace& Place) {
  const int Handle = ::openat(Place.Folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Handle < 0) return;
  ::fsync(Handle);
  ::close(Handle);
}

}  // namespace qv
