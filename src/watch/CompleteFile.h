// Reading a file that another program may be writing at that moment: a platform's export
// script rewrites or appends its file at every new bar, and a reader must never take the
// half of it that is on the disk so far.
#pragma once

#include <any>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "rtl/ContentDigest.h"

namespace qv {

class TTextLineReader;

/// What one look at a file (its status, not its content) saw: two looks that are equal saw
/// the same file unchanged.
struct TFileLook {
  int Error = 0;                // 0, or the error number of the look (ENOENT: the file is gone)
  std::uint64_t Device = 0, Inode = 0, Size = 0;
  std::int64_t Modified = 0;    // time of the last change of the content, ns since the epoch
  std::int64_t Changed = 0;     // time of the last change of the status (permissions too)
  bool operator==(const TFileLook&) const = default;
};

/// Looks at a file, following links.
TFileLook LookAt(const std::string& FileName);

/// The clock that tells how long a file has been seen unchanged: this program's own, which
/// neither the file's times nor a change of the system's time can move.
using TWatchClock = std::chrono::steady_clock;

/// How long a file must be seen unchanged before its content is taken: longer than the pauses
/// a writer makes between two lines of one export (a platform that flushes its file a line at
/// a time, a busy disk). Writing the export to another name and renaming it over the file
/// needs no such wait to be safe; this covers writers that rewrite the file in place.
inline constexpr std::chrono::milliseconds RestTime{500};

/// How long a file whose last line has no line end must be seen unchanged before that line is
/// taken as its last price: until then the file is taken to be still being written.
inline constexpr std::chrono::milliseconds SettleTime{2000};

/// A file looked at again and again: the last look, and since when the file has been seen
/// as it is now.
class TSighting {
public:
  /// Takes a look made at Now. The first look of a file whose time of change lies RestTime or
  /// more before the clock of this machine (and not after it) counts as at rest at once: a file
  /// untouched for that long needs no wait. Afterwards only what was seen counts.
  void See(const TFileLook& Look, TWatchClock::time_point Now);
  /// The last look; none before the first.
  const std::optional<TFileLook>& Look() const { return FLook; }
  /// Whether the file has been seen unchanged for RestTime (or counted as at rest) at Now.
  bool AtRest(TWatchClock::time_point Now) const;
  /// Whether the file has been seen unchanged for SettleTime at Now.
  bool Settled(TWatchClock::time_point Now) const;

private:
  std::optional<TFileLook> FLook;
  TWatchClock::time_point FSince;  // when the file was first seen as it is now
  bool FOld = false;               // at its first look, unchanged for RestTime by its time
};

/// Makes what a caller keeps of one complete content of the file FileName, from its lines; it
/// need not read them all. An Exception it raises is the file's error.
using TContentReader = std::function<std::any(const std::string& FileName, TTextLineReader& Lines)>;

/// One complete content of a file: what its reader made of it, and the digest of its bytes.
struct TCompleteContent {
  std::any Content;
  TContentDigest Digest;
};

/// Reads a file once it is complete, i.e. when nobody is writing it:
/// - it is at rest (Seen, its looks up to Now), a look now equals Seen's last look, and the
///   file does not change while it is read (a change: std::nullopt, read again later);
/// - its last line ends with a line end, or the file has been seen unchanged for SettleTime
///   (then its last line counts as it is); an empty file counts only once settled.
/// Whether the last line ends is judged from the file's last byte before it is read, so that a
/// file still being written is not read at all, and again from the bytes read. The content is
/// read once, a line at a time, by Read, and is never held whole. A file that cannot be read
/// raises the readers' errors (EInOutError "File not found", ...), as does Read.
std::optional<TCompleteContent> ReadCompleteFile(const std::string& FileName, const TSighting& Seen,
                                                 TWatchClock::time_point Now, const TContentReader& Read);

}  // namespace qv
