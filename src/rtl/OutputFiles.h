// Where the programs may write a file: one rule for every file they write (.SAV files, CSV
// tables, the options and session files, the watchlist), the folders it needs made by the same
// rule, and the new content put in place whole beside the old.
#pragma once

#include <span>
#include <string>

namespace qv {

class TTemporaryFile;

/// Error numbers of the rule beside the system's (ENotRegularFile, -1, is in TextFiles.h).
inline constexpr int EPlantedLink = -2;  // a link another user made in a shared sticky folder
inline constexpr int EInputFile = -3;    // the file is one the command reads

/// An open handle of a folder (O_PATH): the folder itself, whatever is renamed later.
class TFolderHandle {
public:
  TFolderHandle() = default;
  explicit TFolderHandle(int Handle) : FHandle(Handle) {}
  ~TFolderHandle();
  TFolderHandle(TFolderHandle&& Other) noexcept;
  TFolderHandle& operator=(TFolderHandle&& Other) noexcept;
  TFolderHandle(const TFolderHandle&) = delete;
  TFolderHandle& operator=(const TFolderHandle&) = delete;
  int Get() const { return FHandle; }  // -1 when none

private:
  int FHandle = -1;
};

/// The place of an output file once the rule has allowed it: its folder, held open so that a
/// link swapped in afterwards cannot move the write elsewhere, and its name there.
struct TOutputPlace {
  TFolderHandle Folder;
  std::string FolderPath;  // the folder as walked, with a trailing separator; "" for the current one
  std::string Name;        // the file's name in the folder
  bool Exists = false;     // a regular file of that name is there
  unsigned Mode = 0;       // that file's permissions, owner and group
  unsigned Owner = 0, Group = 0;
  std::string Path() const { return FolderPath + Name; }
};

/// The rule for a file that a program is about to write, FileName as the user gave it:
/// - every folder of the path is walked link by link: a link in a folder that has the sticky
///   bit and that everybody may write (as /tmp) is followed only when it belongs to the user
///   or to the folder's owner (EPlantedLink), as the kernel's protected_symlinks does for the
///   last name only; at most 40 links (ELOOP);
/// - the file is absent or a regular file (EISDIR for a folder or a name without a file part,
///   ENotRegularFile for a pipe, a device or a socket, also behind a link such as
///   /proc/self/fd/1), it and its folder may be written and have write bits (EACCES: a file
///   without them is read-only even for the superuser), and it is none of Inputs (EInputFile);
/// - a missing folder gives ENOENT, or with CreateFolders is made, open to its owner only.
/// Returns 0 with Place filled in, or the error number.
int FindOutputPlace(const std::string& FileName, TOutputPlace& Place, std::span<const std::string> Inputs = {},
                    bool CreateFolders = false);

/// Raises EFCreateError "Cannot create file "%s". %s" with the rule's reason when FileName may
/// not be written: a command checks its output files before it spends time on its result.
void CheckOutputFile(const std::string& FileName, std::span<const std::string> Inputs = {});

/// The reason for an error number of the rule or the system, in words ("Not a regular file",
/// "No such file or directory").
std::string OutputErrorText(int Error);

/// Makes Folder and every missing folder above it by the rule, each new one open to its owner
/// only. Returns 0, or the error number (a planted link, a file where a folder should be).
int MakeFolders(const std::string& Folder);

/// Creates the file that will hold the next content of Place's file: ".NAME.<pid>-<n>.tmp"
/// beside it, exclusively, with the default mode, owned by Copy so that it goes on every way
/// out, signals included. Returns its handle, or -1 with errno set.
int CreateReplacement(const TOutputPlace& Place, TTemporaryFile& Copy);

/// Removes the replacements of Place's file that programs no longer running left (killed
/// between writing and renaming): only the user's own regular files.
void RemoveLeftReplacements(const TOutputPlace& Place);

/// Renames the replacement Copy over Place's file and gives up owning it. Returns 0, or the
/// error number (Copy then still owns it).
int PutInPlace(const TOutputPlace& Place, TTemporaryFile& Copy);

/// Makes a finished rename durable; the new content is in place whatever happens here.
void SyncFolder(const TOutputPlace& Place);

/// True when the mode gives nobody the right to write: such a file or folder counts as
/// read-only even for the superuser, whom access() never refuses. It is how a user marks a file
/// read-only, and the programs must not replace it behind their back.
bool NoWriteBits(unsigned Mode);

}  // namespace qv
