// INI files with the platform's private-profile rules, read and written on every call.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

/// A settings file of sections ("[Name]") holding key=value lines.
///
/// Nothing is cached: every read opens and reads the file, every write reads it, changes one
/// line and replaces it, so two objects on one file always see each other's writes.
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
/// one. A refused write (read-only file or folder, missing folder, disk full) raises
/// EIniFileException "Unable to write to %s" with the file's full path and changes nothing.
class TIniFile {
public:
  /// Names the file; nothing is opened or created.
  explicit TIniFile(std::string FileName) : FFileName(std::move(FileName)) {}

  const std::string& FileName() const { return FFileName; }  // the name as given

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
