#include "rtl/IniFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"
#include "rtl/TextFiles.h"

namespace qv {

namespace {

const char* const SUnableToWrite = "Unable to write to %s";
constexpr std::size_t MaxValueLength = 2047;  // the longest value a read returns
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view LineBreak = "\r\n";

// One line of the file: its text is [Begin, End), its line end [End, Next).
struct TLine {
  std::size_t Begin;
  std::size_t End;
  std::size_t Next;
};

// Where a key is, or would go, in the file.
struct TLocation {
  bool SectionFound = false;
  bool KeyFound = false;
  std::size_t LastLine = 0;     // the last key line of the section, or its header
  std::size_t KeyLine = 0;      // the line of the key when found
  std::size_t ValueBegin = 0;   // where the key's value starts in the text
  std::string_view Value;       // the key's value without the blanks around it
};

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view TrimView(std::string_view Text) {
  while (!Text.empty() && IsBlank(Text.front())) Text.remove_prefix(1);
  while (!Text.empty() && IsBlank(Text.back())) Text.remove_suffix(1);
  return Text;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameText(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (LowerAscii(A[i]) != LowerAscii(B[i])) return false;
  return true;
}

// A text that stays on one line: a line break inside it would split the entry in two.
std::string OneLine(std::string_view Text) {
  std::string Result(Text);
  for (char& c : Result)
    if (c == '\r' || c == '\n') c = ' ';
  return Result;
}

// Where the lines start: after a UTF-8 byte-order mark, if the file begins with one.
std::size_t ContentStart(std::string_view Text) {
  return Text.substr(0, Utf8Bom.size()) == Utf8Bom ? Utf8Bom.size() : 0;
}

// Splits the text from Start into lines ended by CR LF, a lone CR or a lone LF.
std::vector<TLine> ScanLines(std::string_view Text, std::size_t Start) {
  std::vector<TLine> Lines;
  std::size_t Begin = Start;
  for (std::size_t i = Start; i < Text.size(); ++i) {
    const char c = Text[i];
    if (c != '\r' && c != '\n') continue;
    const std::size_t End = i;
    if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
    Lines.push_back({Begin, End, i + 1});
    Begin = i + 1;
  }
  if (Begin < Text.size()) Lines.push_back({Begin, Text.size(), Text.size()});
  return Lines;
}

// True for a section header line; Name is the text inside the brackets without blanks.
bool IsSectionHeader(std::string_view Line, std::string_view& Name) {
  Line = TrimView(Line);
  if (Line.empty() || Line.front() != '[') return false;
  Line.remove_prefix(1);
  Name = TrimView(Line.substr(0, Line.find(']')));
  return true;
}

// Finds Ident in the first section named Section.
TLocation Locate(std::string_view Text, const std::vector<TLine>& Lines, std::string_view Section,
                 std::string_view Ident) {
  TLocation Result;
  bool Inside = false;
  for (std::size_t i = 0; i < Lines.size(); ++i) {
    const std::string_view Line = Text.substr(Lines[i].Begin, Lines[i].End - Lines[i].Begin);
    std::string_view Name;
    if (IsSectionHeader(Line, Name)) {
      if (Inside) break;  // only the first matching section counts
      if (SameText(Name, Section)) {
        Inside = Result.SectionFound = true;
        Result.LastLine = i;
      }
      continue;
    }
    if (!Inside) continue;
    const std::size_t Equals = Line.find('=');
    if (Equals == std::string_view::npos) continue;
    Result.LastLine = i;
    if (Result.KeyFound || !SameText(TrimView(Line.substr(0, Equals)), Ident)) continue;
    Result.KeyFound = true;
    Result.KeyLine = i;
    const std::string_view Rest = Line.substr(Equals + 1);
    Result.Value = TrimView(Rest);
    const std::size_t Offset = Result.Value.empty() ? Rest.size() : static_cast<std::size_t>(Result.Value.data() - Rest.data());
    Result.ValueBegin = Lines[i].Begin + Equals + 1 + Offset;
  }
  return Result;
}

// The file's content, or nothing when it is missing or cannot be read.
std::string ReadContents(const std::string& FileName) {
  std::string Contents;
  TryReadFileBytes(FileName, Contents);
  return Contents;
}


// The content with Ident of Section set to Value.
std::string ChangeValue(const std::string& Text, std::string_view Section, std::string_view Ident,
                        const std::string& Value) {
  const std::size_t Start = ContentStart(Text);
  const std::vector<TLine> Lines = ScanLines(Text, Start);
  const TLocation Where = Locate(Text, Lines, Section, Ident);
  std::string Result;
  Result.reserve(Text.size() + Section.size() + Ident.size() + Value.size() + 8);
  if (Where.KeyFound) {
    // Only the value changes: the key's spelling, its blanks and its line end stay.
    const TLine& Line = Lines[Where.KeyLine];
    Result.append(Text, 0, Where.ValueBegin);
    Result += Value;
    Result.append(Text, Line.End, std::string::npos);
    return Result;
  }
  std::string Entry(Ident);
  Entry += '=';
  Entry += Value;
  Entry += LineBreak;
  if (Where.SectionFound) {
    const TLine& Line = Lines[Where.LastLine];
    Result.append(Text, 0, Line.Next);
    if (Line.Next == Line.End) Result += LineBreak;  // the last line of the file had no line end
    Result += Entry;
    Result.append(Text, Line.Next, std::string::npos);
    return Result;
  }
  Result = Text;
  if (Result.size() > Start && Result.back() != '\n' && Result.back() != '\r') Result += LineBreak;
  Result += '[';
  Result += Section;
  Result += ']';
  Result += LineBreak;
  Result += Entry;
  return Result;
}

// True when the mode gives nobody the right to write. Such a file or folder counts as
// read-only even for the superuser, who passes every access() check: it is how a user marks
// a file read-only here, and the program must not overwrite it behind their back.
bool NoWriteBits(mode_t Mode) { return (Mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// A name in Folder that no file has yet, created exclusively with the default mode.
int CreateSibling(const std::string& Folder, const std::string& Name, std::string& Path) {
  static std::atomic<unsigned> Counter{0};
  const auto Clock = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (int Attempt = 0; Attempt < 100; ++Attempt) {
    Path = Folder + "." + Name + "." + IntToStr(::getpid()) + "-" +
           IntToStr(static_cast<long long>((Clock + Counter++) % 1000000007ull)) + ".tmp";
    const int Handle = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (Handle >= 0 || errno != EEXIST) return Handle;
  }
  errno = EEXIST;
  return -1;
}

// Makes a finished rename durable; the new content is in place whatever this returns.
void SyncFolder(const std::string& Folder) {
  const int Handle = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Handle < 0) return;
  ::fsync(Handle);
  ::close(Handle);
}

// Replaces the file by the result of Change applied to its content (empty when the file is
// missing); the old content stays on failure.
void ReplaceContents(const std::string& FileName, const std::function<std::string(const std::string&)>& Change) {
  const auto Refuse = [&FileName]() {
    std::error_code Error;
    const std::filesystem::path Full = std::filesystem::absolute(FileName, Error).lexically_normal();
    throw EIniFileException(FormatMessage(SUnableToWrite, Error ? FileName : Full.string()));
  };
  // The file itself (through a link, its target) is replaced; it must be a plain file that
  // may be written and read, since what is not changed has to be kept.
  std::string Target = FileName;
  struct stat Old {};
  const bool Exists = ::stat(FileName.c_str(), &Old) == 0;
  if (!Exists && errno != ENOENT) Refuse();
  if (Exists) {
    if (!S_ISREG(Old.st_mode) || NoWriteBits(Old.st_mode) || ::access(FileName.c_str(), W_OK) != 0) Refuse();
    if (char* Real = ::realpath(FileName.c_str(), nullptr)) {
      Target = Real;
      std::free(Real);
    }
  }
  std::string Folder = ExtractFilePath(Target);
  if (Folder.empty()) Folder = "./";
  struct stat FolderInfo {};
  if (::stat(Folder.c_str(), &FolderInfo) != 0 || !S_ISDIR(FolderInfo.st_mode) ||
      NoWriteBits(FolderInfo.st_mode) || ::access(Folder.c_str(), W_OK | X_OK) != 0)
    Refuse();
  std::string Text;
  if (Exists && TryReadFileBytes(Target, Text) != 0) Refuse();
  const std::string NewText = Change(Text);

  std::string TempPath;
  const int Handle = CreateSibling(Folder, ExtractFileName(Target), TempPath);
  if (Handle < 0) Refuse();
  bool Written = WriteFileBytes(Handle, NewText) == 0;
  if (Written && Exists) {
    // Keep the old file's owner where allowed (a change of owner may clear set-id bits, so it
    // comes first), then its permissions.
    if (::fchown(Handle, Old.st_uid, Old.st_gid) != 0) { /* not ours to give away: keep ours */ }
    Written = ::fchmod(Handle, Old.st_mode & 07777) == 0;
  }
  Written = Written && ::fsync(Handle) == 0;
  Written = ::close(Handle) == 0 && Written;
  if (!Written || ::rename(TempPath.c_str(), Target.c_str()) != 0) {
    ::unlink(TempPath.c_str());
    Refuse();
  }
  SyncFolder(Folder);
}

}  // namespace

std::string TIniFile::ReadString(std::string_view Section, std::string_view Ident,
                                 std::string_view Default) const {
  const std::string Text = ReadContents(FFileName);
  const TLocation Where = Locate(Text, ScanLines(Text, ContentStart(Text)), TrimView(Section), TrimView(Ident));
  if (!Where.KeyFound) return std::string(Default);
  return std::string(Where.Value.substr(0, MaxValueLength));
}

int TIniFile::ReadInteger(std::string_view Section, std::string_view Ident, int Default) const {
  return StrToIntDef(ReadString(Section, Ident, ""), Default);
}

bool TIniFile::ReadBool(std::string_view Section, std::string_view Ident, bool Default) const {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(std::string_view Section, std::string_view Ident, double Default) const {
  return StrToFloatDef(ReadString(Section, Ident, ""), Default);
}

bool TIniFile::SectionExists(std::string_view Section) const {
  const std::string Text = ReadContents(FFileName);
  return Locate(Text, ScanLines(Text, ContentStart(Text)), TrimView(Section), {}).SectionFound;
}

bool TIniFile::ValueExists(std::string_view Section, std::string_view Ident) const {
  const std::string Text = ReadContents(FFileName);
  return Locate(Text, ScanLines(Text, ContentStart(Text)), TrimView(Section), TrimView(Ident)).KeyFound;
}

void TIniFile::WriteString(std::string_view Section, std::string_view Ident, std::string_view Value) {
  const std::string Name = OneLine(TrimView(Section));
  const std::string Key = OneLine(TrimView(Ident));
  const std::string Text = OneLine(Value);
  ReplaceContents(FFileName, [&](const std::string& Old) { return ChangeValue(Old, Name, Key, Text); });
}

void TIniFile::WriteValues(std::string_view Section,
                           const std::vector<std::pair<std::string, std::string>>& Values) {
  if (Values.empty()) return;
  const std::string Name = OneLine(TrimView(Section));
  std::vector<std::pair<std::string, std::string>> Lines;
  Lines.reserve(Values.size());
  for (const auto& [Ident, Value] : Values) Lines.emplace_back(OneLine(TrimView(Ident)), OneLine(Value));
  ReplaceContents(FFileName, [&](const std::string& Old) {
    std::string Text = Old;
    for (const auto& [Key, Value] : Lines) Text = ChangeValue(Text, Name, Key, Value);
    return Text;
  });
}

void TIniFile::WriteInteger(std::string_view Section, std::string_view Ident, int Value) {
  WriteString(Section, Ident, IntToStr(Value));
}

void TIniFile::WriteBool(std::string_view Section, std::string_view Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

void TIniFile::WriteFloat(std::string_view Section, std::string_view Ident, double Value) {
  WriteString(Section, Ident, FloatToStr(Value));
}

}  // namespace qv
