// Reading a file that another program may be writing at that moment: a platform's export
// script rewrites or appends its file at every new bar, and a reader must never take the
// half of it that is on the disk so far.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace qv {

/// What one look at a file (its status, not its content) saw: two looks that are equal saw
/// the same file unchanged.
struct TFileLook {
  int Error = 0;                // 0, or the error number of the look (ENOENT: the file is gone)
  std::uint64_t Device = 0, Inode = 0, Size = 0;
  std::int64_t Modified = 0;    // nanoseconds since the epoch
  bool operator==(const TFileLook&) const = default;
};

/// Looks at a file, following links.
TFileLook LookAt(const std::string& FileName);

/// How long a file whose last line has no line end must stay unchanged before that line is
/// taken as its last price: until then the file is taken to be still being written.
inline constexpr std::chrono::milliseconds SettleTime{2000};

/// The text of a file when it is complete, i.e. when nobody is writing it:
/// - Before, an earlier look, is equal to a look now, and the file does not change while it
///   is read (a change seen by any of these looks: std::nullopt, read again later);
/// - its last line ends with a line end, or the file has not changed for SettleTime (then
///   its last line counts as it is); an empty file counts only once settled.
/// A file that cannot be read raises the readers' errors (EInOutError "File not found", ...).
/// Now is the time of the look, given so that tests can choose it.
std::optional<std::string> ReadCompleteText(const std::string& FileName, const TFileLook& Before,
                                            std::chrono::system_clock::time_point Now = std::chrono::system_clock::now());

}  // namespace qv
