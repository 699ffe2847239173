// INI files with the platform's private-profile rules: a file read once into memory for many
// look-ups, and a file store read and written on every call.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

/// An INI file read once, for many look-ups: the file as it was when it was read, with the
/// reading rules of TIniFile (below). Every look-up costs a search of an index in memory.
class TIniSnapshot {
public:
  /// An empty file: every look-up gives its default.
  TIniSnapshot() = default;
  /// The content of a file, as given.
  explicit TIniSnapshot(std::string Text);
  /// Reads FileName once. Error is 0, or the error number of the failure (a missing file is
  /// ENOENT; only regular files are read); the snapshot is then empty.
  static TIniSnapshot Read(const std::string& FileName, int& Error);

  /// The value of Ident in Section, or Default.
  std::string ReadString(std::string_view Section, std::string_view Ident, std::string_view Default) const;
  /// The value read as an integer (decimal, "$" or "0x" hexadecimal); Default when empty or
  /// not an integer.
  int ReadInteger(std::string_view Section, std::string_view Ident, int Default) const;
  /// The value read as an integer, 0 false and any other true; Default when not an integer.
  bool ReadBool(std::string_view Section, std::string_view Ident, bool Default) const;
  /// The value read as a decimal number with "."; Default when empty or not a number.
  double ReadFloat(std::string_view Section, std::string_view Ident, double Default) const;
  /// True when the file has a header of Section (with or without keys).
  bool SectionExists(std::string_view Section) const;
  /// True when Section holds a key line for Ident.
  bool ValueExists(std::string_view Section, std::string_view Ident) const;

private:
  struct TSpan {  // a piece of FText
    std::size_t Begin = 0;
    std::size_t Length = 0;
  };
  struct TEntry {  // one key of a section: the first line of that key
    TSpan Key;
    TSpan Value;
  };
  struct TSection {  // the first header of one section name and its keys
    TSpan Name;
    std::size_t First = 0;  // its keys are FEntries[First, Last), sorted by key
    std::size_t Last = 0;
  };
  std::string_view Text(TSpan Span) const { return std::string_view(FText).substr(Span.Begin, Span.Length); }
  const TSection* FindSection(std::string_view Section) const;
  const TEntry* Find(std::string_view Section, std::string_view Ident) const;

  std::string FText;
  std::vector<TSection> FSections;  // sorted by name without regard to case
  std::vector<TEntry> FEntries;
};

/// Raises EIniFileException "Unable to write to %s" with the full path of FileName: the error
/// of every write of an INI file that is refused.
[[noreturn]] void RaiseUnableToWrite(const std::string& FileName);

/// Whether INI writes wait until the new content is on the disk (the default). Only tests and
/// fuzzing switch it off, to run many writes a second; the file is replaced whole either way.
void SetIniWritesSynced(bool Synced);

/// A settings file of sections ("[Name]") holding key=value lines.
///
/// Nothing is cached: every read opens and reads the file, every write reads it, changes one
/// line and replaces it, so two objects on one file always see each other's writes. Several
/// programs may write one file at once: each replacement holds a lock (a ".NAME.lock" file
/// beside it, removed afterwards) from reading the file to renaming the new content over it,
/// so every write lands.
///
/// Reading: sections and keys are matched without regard to ASCII case; blanks around section
/// names, keys and values are ignored; a UTF-8 byte-order mark at the start is skipped; the
/// first matching section and the first matching key in it win; lines without "=" and lines
/// before the first section are never matched; at most 2047 characters of a value are
/// returned. A missing or unreadable file, section or key gives the default.
///
/// Writing: an existing key keeps its line (only the value changes); a new key goes after the
/// last key line of its section; a new section, header then key, goes to the end of the file.
/// Every other byte of the file stays as it was. Written lines end with CR LF, and a CR or LF
/// inside a value becomes a blank. The file is replaced whole (a synced temporary file in the
/// same folder renamed over it), so it holds either the old or the new content, never part of
/// one; a temporary file left by a program that was killed meanwhile is removed by the next
/// write there. Where the file may be written is decided by the rule of every output file
/// (FindOutputPlace of OutputFiles.h). A refused write (read-only file or folder, missing
/// folder, disk full, a file that is not a regular file, a link planted by another user in a
/// shared sticky folder such as /tmp anywhere in the path, a lock not given within 10 seconds)
/// raises EIniFileException "Unable to write to %s" with the file's full path and changes
/// nothing.
class TIniFile {
public:
  /// Names the file; nothing is opened or created.
  explicit TIniFile(std::string FileName) : FFileName(std::move(FileName)) {}

  const std::string& FileName() const { return FFileName; }  // the name as given

  // Each read takes the file as it is now, with the rules and answers of TIniSnapshot.
  std::string ReadString(std::string_view Section, std::string_view Ident, std::string_view Default) const;
  int ReadInteger(std::string_view Section, std::string_view Ident, int Default) const;
  bool ReadBool(std::string_view Section, std::string_view Ident, bool Default) const;
  double ReadFloat(std::string_view Section, std::string_view Ident, double Default) const;
  bool SectionExists(std::string_view Section) const;
  bool ValueExists(std::string_view Section, std::string_view Ident) const;

  /// Stores a text under Ident in Section.
  void WriteString(std::string_view Section, std::string_view Ident, std::string_view Value);
  /// Stores an integer as signed decimal text.
  void WriteInteger(std::string_view Section, std::string_view Ident, int Value);
  /// Stores "1" for true and "0" for false.
  void WriteBool(std::string_view Section, std::string_view Ident, bool Value);
  /// Stores a number in the general 15-digit form with ".".
  void WriteFloat(std::string_view Section, std::string_view Ident, double Value);
  /// Stores several texts in Section at once: the file ends up exactly as after WriteString
  /// of each (key, value) pair in order, but it is read and replaced once, with one sync to
  /// the disk instead of one per key. A refused write raises as WriteString does and changes
  /// nothing, not even the first keys; an empty list touches nothing.
  void WriteValues(std::string_view Section, const std::vector<std::pair<std::string, std::string>>& Values);

private:
  std::string FFileName;
};

}  // namespace qv
