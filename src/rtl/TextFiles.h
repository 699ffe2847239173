// Reading text files line by line, exclusive creation of temporary files and file removal.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

class TContentDigest;

/// The error number that the readers below give for a name that is neither a regular file nor
/// a folder (a pipe, a device, a socket): such a file is never read, so a pipe cannot stall a
/// command and a device such as /dev/zero cannot fill the memory.
inline constexpr int ENotRegularFile = -1;

/// Opens a file for reading, following links, only when it is a regular file. Returns the
/// handle, or -1 with the error number in Error (EISDIR for a folder, ENotRegularFile for
/// anything else that is not a regular file). Never waits on a pipe.
int OpenRegularFile(const std::string& FileName, int& Error);

/// Reads an 8-bit text file one line at a time, holding only the current line and one
/// buffer: CR LF, a lone CR or a lone LF ends a line, and a line end after the last line adds
/// no empty line. Only regular files are read (OpenRegularFile).
class TTextLineReader {
public:
  /// Opens the file; a failure shows in Error() and the reader gives no lines. With a Digest,
  /// every byte read is added to it (it must outlive the reader).
  explicit TTextLineReader(const std::string& FileName, TContentDigest* Digest = nullptr);
  /// Gives the lines of a text already in memory, split as a file's are; Text must outlive it.
  static TTextLineReader OfText(std::string_view Text);
  ~TTextLineReader();
  TTextLineReader(TTextLineReader&& Other) noexcept;
  TTextLineReader(const TTextLineReader&) = delete;
  TTextLineReader& operator=(const TTextLineReader&) = delete;

  /// The next line without its line end, valid until the next call; false at the end of the
  /// file or on a failure (then Error() is set).
  bool ReadLine(std::string_view& Line);
  /// 0, or the error number of the failure to open or read.
  int Error() const { return FError; }
  /// The size of the file when it was opened, in bytes.
  std::size_t FileSize() const { return FFileSize; }
  /// Whether the last byte read so far is a line end (CR or LF): once every line is read,
  /// whether the last line of the file has its line end.
  bool EndsWithLineEnd() const { return FLastByte == '\r' || FLastByte == '\n'; }

private:
  TTextLineReader() = default;
  bool Fill();  // reads more of the file behind what is held; false at the end or on a failure
  const char* Data() const { return FText.data() != nullptr ? FText.data() : FBuffer.data(); }
  int FHandle = -1;
  int FError = 0;
  bool FEnded = false;
  std::size_t FFileSize = 0;
  TContentDigest* FDigest = nullptr;
  char FLastByte = 0;      // the last byte read, 0 before the first
  std::string FBuffer;     // bytes read and not yet returned are [FBegin, FEnd)
  std::string_view FText;  // the text read instead of a file, if any
  std::size_t FBegin = 0;
  std::size_t FEnd = 0;
};

/// Reads a whole 8-bit text file as lines (split as TTextLineReader does). A file that cannot
/// be opened or read (missing, a folder, a pipe or device, no permission) raises EFOpenError
/// "Cannot open file "%s". %s" with the path and the operating system's reason.
std::vector<std::string> ReadTextLines(const std::string& FileName);

/// The same lines as ReadTextLines, for the import commands: a failure raises EInOutError
/// with the platform's input/output text (ImportErrorText).
std::vector<std::string> ReadTextFileForImport(const std::string& FileName);

/// The platform's input/output text for an error number of the readers: "File not found",
/// "Path not found", "Access denied", otherwise "I/O error %d" with the error number. A folder,
/// a pipe or a device is named with what it is when FileName is given ("Access denied
/// (/tmp/feed is a pipe)").
std::string ImportErrorText(int ErrorNumber, std::string_view FileName = {});

/// Reads the whole file into Contents. Returns 0, or the error number of the failure (then
/// Contents is left empty). Only regular files are read (OpenRegularFile).
int TryReadFileBytes(const std::string& FileName, std::string& Contents);

/// Reads what is left of an open file into Contents. Returns 0, or the error number of the
/// failure (then Contents is left empty).
int ReadHandleBytes(int Handle, std::string& Contents);

/// Writes all of Bytes to an open file handle, going on after short writes and
/// interruptions. Returns 0, or the error number of the failure.
int WriteFileBytes(int Handle, std::string_view Bytes);

/// The English text of an error number, whatever the process locale ("No such file or
/// directory"); "Not a regular file" for ENotRegularFile.
std::string SystemErrorText(int ErrorNumber);

/// The system's temporary folder with a trailing separator: $TMPDIR when set, else /tmp.
std::string TemporaryFolder();

/// The process number a name part holds ("4711"), or 0 when it is not one.
long ProcessNumberText(std::string_view Text);

/// Removes what programs killed without a chance to clean up left in a folder: each entry for
/// which OwnerOf gives the number of a process that no longer runs, when it is a regular file
/// of the user. The folder is Path, relative to the folder handle Folder (AT_FDCWD: to the
/// current folder).
void RemoveFilesOfEndedPrograms(int Folder, const char* Path, const std::function<long(std::string_view Name)>& OwnerOf);

class TTemporaryFile;

/// Creates a new file with a unique name (Prefix, the process number, "-", six random
/// characters, Suffix) in the temporary folder, exclusively and readable and writable by its
/// owner only, writes Contents into it, closes it and returns it owned: it is removed when the
/// owner goes, and also when a signal that ends the program (SignalCleanup.h) comes first.
/// Files of the same Prefix and Suffix that killed programs left are removed with the first
/// such file a program makes. Any failure removes what was created and raises EFCreateError
/// "Cannot create file "%s". %s".
TTemporaryFile WriteTextFileExclusive(std::string_view Contents, std::string_view Prefix = "quorvane-",
                                      std::string_view Suffix = ".txt");

/// True when both names lead to one existing file (after following links), however they
/// are written.
bool SameFile(const std::string& A, const std::string& B);

/// Writes Contents as the whole new content of FileName, created when missing, by the rule of
/// every output file (FindOutputPlace of OutputFiles.h): the file then holds all of it, or,
/// when the rule refuses the name or the write fails (EFCreateError "Cannot create file "%s".
/// %s" with the reason), its old content. An existing file keeps its permissions; the new
/// content goes to ".NAME.<pid>-<n>.tmp" beside it first, and such files that killed programs
/// left are removed.
void WriteTextFileWhole(const std::string& FileName, std::string_view Contents);
/// Takes each piece of a text, in order.
using TTextSink = std::function<void(std::string_view Piece)>;
/// As above, with the content made piece by piece: Produce hands every piece to the sink it
/// is given, so that only one piece is held at a time. An error Produce raises leaves the old
/// content too, and goes on to the caller.
void WriteTextFileWhole(const std::string& FileName, const std::function<void(const TTextSink&)>& Produce);
/// Removes a file; returns false when it could not be removed (missing, a folder, refused).
bool DeleteFile(const std::string& FileName);

/// Owns a file on disk and removes it when it goes out of scope, on every path out. While it
/// is owned, the signals that end the program (SignalCleanup.h; those the program has not
/// set its own handling of) remove it before they end the program.
class TTemporaryFile {
public:
  TTemporaryFile() = default;
  /// Takes over the file at Path (an empty path owns nothing).
  explicit TTemporaryFile(std::string Path);
  ~TTemporaryFile() { Remove(); }
  TTemporaryFile(TTemporaryFile&& Other) noexcept;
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
  int FSlot = -1;  // its entry in the list the signal handler removes, -1 when none
};

}  // namespace qv
