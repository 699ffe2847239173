// Whole-file text reading, exclusive creation of temporary files and file removal.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

/// Reads a whole 8-bit text file as lines: CR LF, a lone CR or a lone LF ends a line, and a
/// line end after the last line adds no empty line. A file that cannot be opened or read
/// (missing, a folder, no permission) raises EFOpenError "Cannot open file "%s". %s" with the
/// path and the operating system's reason.
std::vector<std::string> ReadTextLines(const std::string& FileName);

/// The same lines as ReadTextLines, for the import commands: a failure raises EInOutError
/// with the platform's input/output text ("File not found", "Path not found", "Access
/// denied", otherwise "I/O error %d" with the error number).
std::vector<std::string> ReadTextFileForImport(const std::string& FileName);

/// Reads the whole file into Contents. Returns 0, or the error number of the failure (then
/// Contents is left empty).
int TryReadFileBytes(const std::string& FileName, std::string& Contents);

/// Writes all of Bytes to an open file handle, going on after short writes and
/// interruptions. Returns 0, or the error number of the failure.
int WriteFileBytes(int Handle, std::string_view Bytes);

/// The English text of an error number, whatever the process locale ("No such file or
/// directory").
std::string SystemErrorText(int ErrorNumber);

/// The system's temporary folder with a trailing separator: $TMPDIR when set, else /tmp.
std::string TemporaryFolder();

/// Creates a new file with a unique name (Prefix, six random characters, Suffix) in the
/// temporary folder, exclusively and readable and writable by its owner only, writes Contents
/// into it, closes it and returns its full path. Any failure removes what was created and
/// raises EFCreateError "Cannot create file "%s". %s".
std::string WriteTextFileExclusive(std::string_view Contents, std::string_view Prefix = "quorvane-",
                                   std::string_view Suffix = ".txt");

/// Removes a file; returns false when it could not be removed (missing, a folder, refused).
bool DeleteFile(const std::string& FileName);

/// Owns a file on disk and removes it when it goes out of scope, on every path out.
class TTemporaryFile {
public:
  TTemporaryFile() = default;
  /// Takes over the file at Path (an empty path owns nothing).
  explicit TTemporaryFile(std::string Path) : FPath(std::move(Path)) {}
  ~TTemporaryFile() { Remove(); }
  TTemporaryFile(TTemporaryFile&& Other) noexcept : FPath(Other.Release()) {}
  TTemporaryFile& operator=(TTemporaryFile&& Other) noexcept;
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  const std::string& Path() const { return FPath; }  // the owned file, empty when none
  /// Removes the file now (a missing file is no error) and owns nothing afterwards.
  void Remove() noexcept;
  /// Gives up ownership without removing the file and returns its path.
  std::string Release() noexcept;

private:
  std::string FPath;
};

}  // namespace qv
