#include "rtl/IniFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numeric>
#include <thread>
#include <vector>

#include "rtl/Exceptions.h"
#include "rtl/OutputFiles.h"
#include "rtl/SignalCleanup.h"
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

// Orders texts without regard to ASCII case: below 0, 0 or above 0.
int CompareText(std::string_view A, std::string_view B) {
  const std::size_t Common = std::min(A.size(), B.size());
  for (std::size_t i = 0; i < Common; ++i) {
    const auto a = static_cast<unsigned char>(LowerAscii(A[i]));
    const auto b = static_cast<unsigned char>(LowerAscii(B[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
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

using TKeyValues = std::vector<std::pair<std::string, std::string>>;

// True when every key and the section's name read back as themselves from the lines a write
// makes: no "=" in a key, no key that would read as a section header, no "]" in the name.
bool PlainNames(std::string_view Section, const TKeyValues& Values) {
  if (Section.find(']') != std::string_view::npos) return false;
  return std::none_of(Values.begin(), Values.end(), [](const auto& Entry) {
    return Entry.first.find('=') != std::string::npos || (!Entry.first.empty() && Entry.first.front() == '[');
  });
}

// The content with each key of Values set in Section, exactly as ChangeValue of each in
// order would leave it, with one pass over the text instead of one per key.
std::string ChangeValues(const std::string& Text, std::string_view Section, const TKeyValues& Values) {
  if (!PlainNames(Section, Values)) {
    std::string Result = Text;
    for (const auto& [Key, Value] : Values) Result = ChangeValue(Result, Section, Key, Value);
    return Result;
  }
  const std::size_t Start = ContentStart(Text);
  const std::vector<TLine> Lines = ScanLines(Text, Start);
  // The key lines of the first section of that name, in order: the first of a key counts.
  struct TKeyLine {
    std::string_view Key;
    std::size_t ValueBegin, End;  // the value's place: what a write replaces
    const std::string* Value;     // the new value, if any
  };
  std::vector<TKeyLine> Keys;
  bool SectionFound = false;
  std::size_t Insert = Text.size();  // where new keys go: after the section's last key line
  bool NeedsBreak = false;           // that line is the file's last and has no line end
  for (const TLine& L : Lines) {
    const std::string_view Line = std::string_view(Text).substr(L.Begin, L.End - L.Begin);
    std::string_view Name;
    if (IsSectionHeader(Line, Name)) {
      if (SectionFound) break;
      if (!SameText(Name, Section)) continue;
      SectionFound = true;
    } else {
      const std::size_t Equals = Line.find('=');
      if (!SectionFound || Equals == std::string_view::npos) continue;
      const std::string_view Rest = Line.substr(Equals + 1);
      const std::string_view Value = TrimView(Rest);
      const std::size_t Offset = Value.empty() ? Rest.size() : static_cast<std::size_t>(Value.data() - Rest.data());
      Keys.push_back({TrimView(Line.substr(0, Equals)), L.Begin + Equals + 1 + Offset, L.End, nullptr});
    }
    Insert = L.Next;
    NeedsBreak = L.Next == L.End;
  }
  std::vector<std::pair<std::string_view, const std::string*>> Added;  // keys the section lacks, in order
  for (const auto& Entry : Values) {
    const std::string_view Key = Entry.first;
    const auto Line = std::find_if(Keys.begin(), Keys.end(), [Key](const TKeyLine& K) { return SameText(K.Key, Key); });
    if (Line != Keys.end()) {
      Line->Value = &Entry.second;
      continue;
    }
    const auto New = std::find_if(Added.begin(), Added.end(), [Key](const auto& A) { return SameText(A.first, Key); });
    if (New != Added.end())
      New->second = &Entry.second;
    else
      Added.emplace_back(Key, &Entry.second);
  }
  std::string Result;
  Result.reserve(Text.size() + 64 * Values.size());
  std::size_t Copied = 0;
  for (const TKeyLine& K : Keys) {
    if (K.Value == nullptr) continue;
    Result.append(Text, Copied, K.ValueBegin - Copied);
    Result += *K.Value;
    Copied = K.End;
  }
  Result.append(Text, Copied, Insert - Copied);
  if (!Added.empty()) {
    if (!SectionFound) {
      if (Result.size() > Start && Result.back() != '\n' && Result.back() != '\r') Result += LineBreak;
      Result += '[';
      Result += Section;
      Result += ']';
      Result += LineBreak;
    } else if (NeedsBreak) {
      Result += LineBreak;
    }
    for (const auto& [Key, Value] : Added) {
      Result += Key;
      Result += '=';
      Result += *Value;
      Result += LineBreak;
    }
  }
  Result.append(Text, Insert, std::string::npos);
  return Result;
}

std::atomic<bool> WritesSynced{true};

constexpr auto LockPatience = std::chrono::seconds(10);  // how long a write waits for another

// The lock that serialises the replacements of one file between programs: flock on
// ".NAME.lock" beside it. The holder removes that file before letting go, and a signal that
// ends the holder removes it too, so no lock file stays behind; a waiter that then gets the
// lock of a removed file tries again on the new one. (One left by a program killed with
// SIGKILL holds no lock: the next write there takes it and removes it.)
class TReplaceLock {
public:
  explicit TReplaceLock(const TOutputPlace& Place) : FPlace(Place), FName("." + Place.Name + ".lock") {
    const auto Deadline = std::chrono::steady_clock::now() + LockPatience;
    auto Pause = std::chrono::milliseconds(1);
    while (!TryLock()) {
      if (FHandle == -2 || std::chrono::steady_clock::now() >= Deadline) {
        FHandle = -1;
        return;
      }
      std::this_thread::sleep_for(Pause);
      Pause = std::min(Pause * 2, std::chrono::milliseconds(20));
    }
  }
  ~TReplaceLock() {
    if (FHandle < 0) return;
    {
      const TSignalsHeld Held;
      FListed.Release();
      ::unlinkat(FPlace.Folder.Get(), FName.c_str(), 0);
    }
    ::close(FHandle);
  }
  TReplaceLock(const TReplaceLock&) = delete;
  TReplaceLock& operator=(const TReplaceLock&) = delete;

  bool Held() const { return FHandle >= 0; }

private:
  // True when the lock is held; FHandle -2 when it can never be had (the file cannot be made).
  bool TryLock() {
    // Never through a link, never a pipe or device: O_NOFOLLOW, O_NONBLOCK and a regular file.
    // Signals wait from making the file to listing it for removal.
    const TSignalsHeld Held;
    const int Folder = FPlace.Folder.Get();
    const int Handle = ::openat(Folder, FName.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    struct stat Own {};
    if (Handle < 0 || ::fstat(Handle, &Own) != 0 || !S_ISREG(Own.st_mode)) {
      if (Handle >= 0) ::close(Handle);
      FHandle = -2;
      return false;
    }
    if (::flock(Handle, LOCK_EX | LOCK_NB) != 0) {
      ::close(Handle);
      FHandle = -1;
      return false;
    }
    struct stat Now {};
    if (::fstatat(Folder, FName.c_str(), &Now, AT_SYMLINK_NOFOLLOW) != 0 || Now.st_dev != Own.st_dev || Now.st_ino != Own.st_ino) {
      ::close(Handle);  // removed by the holder before us: take the next one
      FHandle = -1;
      return false;
    }
    FHandle = Handle;
    FListed = TTemporaryFile(FPlace.FolderPath + FName);
    return true;
  }

  const TOutputPlace& FPlace;
  std::string FName;
  int FHandle = -1;
  TTemporaryFile FListed;  // the lock file, listed for removal by a signal while it is held
};

// Replaces the file by the result of Change applied to its content (empty when the file is
// missing); the old content stays on failure.
void ReplaceContents(const std::string& FileName, const std::function<std::string(const std::string&)>& Change) {
  const auto Refuse = [&FileName]() { RaiseUnableToWrite(FileName); };
  // Through a link, its target is replaced; the rule of every output file decides where.
  TOutputPlace Place;
  if (FindOutputPlace(FileName, Place) != 0) Refuse();
  const int Folder = Place.Folder.Get();

  // From reading the content to renaming the new one over it, no other program replaces it.
  const TReplaceLock Lock(Place);
  if (!Lock.Held()) Refuse();
  RemoveLeftReplacements(Place);

  // The file itself must be a plain file that may be written and read, since what is not
  // changed has to be kept; opened without following a link that appeared meanwhile.
  std::string Text;
  struct stat Old {};
  const int Reading = ::openat(Folder, Place.Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  const bool Exists = Reading >= 0;
  if (!Exists && errno != ENOENT) Refuse();
  if (Exists) {
    const bool Readable = ::fstat(Reading, &Old) == 0 && S_ISREG(Old.st_mode) && !NoWriteBits(Old.st_mode) &&
                          ::faccessat(Folder, Place.Name.c_str(), W_OK, 0) == 0 && ReadHandleBytes(Reading, Text) == 0;
    ::close(Reading);
    if (!Readable) Refuse();
  }
  const std::string NewText = Change(Text);

  TTemporaryFile Copy;
  const int Handle = CreateReplacement(Place, Copy);
  if (Handle < 0) Refuse();
  bool Written = WriteFileBytes(Handle, NewText) == 0;
  if (Written && Exists) {
    // Keep the old file's owner where allowed (a change of owner may clear set-id bits, so it
    // comes first), then its permissions.
    if (::fchown(Handle, Old.st_uid, Old.st_gid) != 0) { /* not ours to give away: keep ours */ }
    Written = ::fchmod(Handle, Old.st_mode & 07777) == 0;
  }
  const bool Synced = WritesSynced.load(std::memory_order_relaxed);
  Written = Written && (!Synced || ::fsync(Handle) == 0);
  Written = ::close(Handle) == 0 && Written;
  if (!Written || PutInPlace(Place, Copy) != 0) Refuse();  // the copy goes with Copy
  if (Synced) SyncFolder(Place);
}

// A section header of the file and the key lines under it.
struct TRawSection {
  std::size_t NameBegin, NameLength;
  std::size_t First, Last;  // its key lines in the list of all key lines
};

}  // namespace

// ---------------------------------------------------------------------------------------
// TIniSnapshot

TIniSnapshot::TIniSnapshot(std::string Text) : FText(std::move(Text)) {
  const std::string_view All(FText);
  const std::vector<TLine> Lines = ScanLines(All, ContentStart(All));
  std::vector<TRawSection> Raw;
  std::vector<TEntry> Entries;
  const auto SpanOf = [&All](std::string_view Piece) {
    return TSpan{static_cast<std::size_t>(Piece.data() - All.data()), Piece.size()};
  };
  for (const TLine& L : Lines) {
    const std::string_view Line = All.substr(L.Begin, L.End - L.Begin);
    std::string_view Name;
    if (IsSectionHeader(Line, Name)) {
      const TSpan Span = Name.empty() ? TSpan{L.Begin, 0} : SpanOf(Name);
      Raw.push_back({Span.Begin, Span.Length, Entries.size(), Entries.size()});
      continue;
    }
    if (Raw.empty()) continue;  // before any section: never found
    const std::size_t Equals = Line.find('=');
    if (Equals == std::string_view::npos) continue;
    const std::string_view Key = TrimView(Line.substr(0, Equals));
    const std::string_view Value = TrimView(Line.substr(Equals + 1));
    Entries.push_back({Key.empty() ? TSpan{L.Begin, 0} : SpanOf(Key), Value.empty() ? TSpan{L.Begin, 0} : SpanOf(Value)});
    Raw.back().Last = Entries.size();
  }
  // Only the first header of a name is ever found, and in it only the first line of a key.
  const auto NameOf = [&All](const TRawSection& S) { return All.substr(S.NameBegin, S.NameLength); };
  std::stable_sort(Raw.begin(), Raw.end(), [&](const TRawSection& A, const TRawSection& B) { return CompareText(NameOf(A), NameOf(B)) < 0; });
  for (std::size_t i = 0; i < Raw.size(); ++i) {
    if (i > 0 && CompareText(NameOf(Raw[i - 1]), NameOf(Raw[i])) == 0) continue;
    TSection Section{{Raw[i].NameBegin, Raw[i].NameLength}, FEntries.size(), 0};
    FEntries.insert(FEntries.end(), Entries.begin() + static_cast<std::ptrdiff_t>(Raw[i].First),
                    Entries.begin() + static_cast<std::ptrdiff_t>(Raw[i].Last));
    const auto Begin = FEntries.begin() + static_cast<std::ptrdiff_t>(Section.First);
    std::stable_sort(Begin, FEntries.end(), [this](const TEntry& A, const TEntry& B) { return CompareText(this->Text(A.Key), this->Text(B.Key)) < 0; });
    const auto End = std::unique(Begin, FEntries.end(), [this](const TEntry& A, const TEntry& B) { return CompareText(this->Text(A.Key), this->Text(B.Key)) == 0; });
    FEntries.erase(End, FEntries.end());
    Section.Last = FEntries.size();
    FSections.push_back(Section);
  }
  FEntries.shrink_to_fit();
}

TIniSnapshot TIniSnapshot::Read(const std::string& FileName, int& Error) {
  std::string Text;
  Error = TryReadFileBytes(FileName, Text);
  return TIniSnapshot(std::move(Text));
}

const TIniSnapshot::TSection* TIniSnapshot::FindSection(std::string_view Section) const {
  Section = TrimView(Section);
  const auto Found = std::lower_bound(FSections.begin(), FSections.end(), Section,
                                      [this](const TSection& S, std::string_view Name) { return CompareText(Text(S.Name), Name) < 0; });
  return Found != FSections.end() && CompareText(Text(Found->Name), Section) == 0 ? &*Found : nullptr;
}

const TIniSnapshot::TEntry* TIniSnapshot::Find(std::string_view Section, std::string_view Ident) const {
  const TSection* S = FindSection(Section);
  if (S == nullptr) return nullptr;
  Ident = TrimView(Ident);
  const auto Begin = FEntries.begin() + static_cast<std::ptrdiff_t>(S->First);
  const auto End = FEntries.begin() + static_cast<std::ptrdiff_t>(S->Last);
  const auto Found = std::lower_bound(Begin, End, Ident, [this](const TEntry& E, std::string_view Key) { return CompareText(Text(E.Key), Key) < 0; });
  return Found != End && CompareText(Text(Found->Key), Ident) == 0 ? &*Found : nullptr;
}

std::string TIniSnapshot::ReadString(std::string_view Section, std::string_view Ident, std::string_view Default) const {
  const TEntry* E = Find(Section, Ident);
  return E == nullptr ? std::string(Default) : std::string(Text(E->Value).substr(0, MaxValueLength));
}

int TIniSnapshot::ReadInteger(std::string_view Section, std::string_view Ident, int Default) const {
  return StrToIntDef(ReadString(Section, Ident, ""), Default);
}

bool TIniSnapshot::ReadBool(std::string_view Section, std::string_view Ident, bool Default) const {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

double TIniSnapshot::ReadFloat(std::string_view Section, std::string_view Ident, double Default) const {
  return StrToFloatDef(ReadString(Section, Ident, ""), Default);
}

bool TIniSnapshot::SectionExists(std::string_view Section) const { return FindSection(Section) != nullptr; }

bool TIniSnapshot::ValueExists(std::string_view Section, std::string_view Ident) const {
  return Find(Section, Ident) != nullptr;
}

void RaiseUnableToWrite(const std::string& FileName) {
  std::error_code Error;
  const std::filesystem::path Full = std::filesystem::absolute(FileName, Error).lexically_normal();
  throw EIniFileException(FormatMessage(SUnableToWrite, Error ? FileName : Full.string()));
}

void SetIniWritesSynced(bool Synced) { WritesSynced.store(Synced, std::memory_order_relaxed); }

// ---------------------------------------------------------------------------------------
// TIniFile

namespace {
// The file as it is now; a file that is missing or cannot be read is empty.
TIniSnapshot Current(const std::string& FileName) {
  int Error = 0;
  return TIniSnapshot::Read(FileName, Error);
}
}  // namespace

std::string TIniFile::ReadString(std::string_view Section, std::string_view Ident, std::string_view Default) const {
  return Current(FFileName).ReadString(Section, Ident, Default);
}

int TIniFile::ReadInteger(std::string_view Section, std::string_view Ident, int Default) const {
  return Current(FFileName).ReadInteger(Section, Ident, Default);
}

bool TIniFile::ReadBool(std::string_view Section, std::string_view Ident, bool Default) const {
  return Current(FFileName).ReadBool(Section, Ident, Default);
}

double TIniFile::ReadFloat(std::string_view Section, std::string_view Ident, double Default) const {
  return Current(FFileName).ReadFloat(Section, Ident, Default);
}

bool TIniFile::SectionExists(std::string_view Section) const { return Current(FFileName).SectionExists(Section); }

bool TIniFile::ValueExists(std::string_view Section, std::string_view Ident) const {
  return Current(FFileName).ValueExists(Section, Ident);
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
  TKeyValues Lines;
  Lines.reserve(Values.size());
  for (const auto& [Ident, Value] : Values) Lines.emplace_back(OneLine(TrimView(Ident)), OneLine(Value));
  ReplaceContents(FFileName, [&](const std::string& Old) { return ChangeValues(Old, Name, Lines); });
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
