// Following files that other programs rewrite or append: each look tells which files have a
// new complete content since the last one taken, and which turned unreadable or vanished.
#pragma once

#include <any>
#include <chrono>
#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "watch/CompleteFile.h"

namespace qv {

/// The error of a file that did not come to rest while it was waited for.
inline constexpr const char* SStillWritten = "The file is still being written.";

/// What a look found new about one file.
struct TFileChange {
  std::size_t Index = 0;  // the file's place in the list
  std::any Content;       // what the reader made of its new complete content
  std::string Error;      // or why it cannot be read now (the readers' words)
};

/// A list of files looked at again and again (a poll; a notification from the system only
/// makes the next look come sooner). A content counts once it is complete (ReadCompleteFile:
/// seen unchanged for RestTime and while read, its last line ended or SettleTime passed). A
/// content whose digest is that of the one taken last is no change; an error is told once
/// until the file is readable again. A change of permissions is looked at too, so a file that
/// turns unreadable is told even when its content stays. Only a content's digest is kept.
class TFileWatch {
public:
  explicit TFileWatch(std::vector<std::string> Files = {});

  /// Adds a file at the end of the list; its first complete content is a change.
  void Add(const std::string& File);
  /// Removes the file at Index; the later ones move up.
  void Remove(std::size_t Index);
  const std::vector<std::string>& Files() const { return FFiles; }

  /// Looks at every file once and returns what changed, in list order, each new complete
  /// content as Read made it. Now is the time of the look (given so that tests can choose it).
  std::vector<TFileChange> Look(const TContentReader& Read, TWatchClock::time_point Now = TWatchClock::now());

private:
  struct TState {
    TSighting Seen;                  // the looks so far
    std::optional<TFileLook> Taken;  // the look whose content was taken last
    std::optional<TContentDigest> Digest;  // that content's digest
    std::string Error;               // the error told last, until the file can be read again
  };
  std::vector<std::string> FFiles;
  std::vector<TState> FStates;
};

/// The first complete content (as Read makes it), or error, of every file of Watch: looks every Interval until
/// each file has one, or until Patience has passed (the files still waiting then get the error
/// SStillWritten). One change per file, in list order. Std::nullopt when Stop was requested.
/// The scan and the start of quorvane-cli watch both wait this way.
std::optional<std::vector<TFileChange>> FirstContents(TFileWatch& Watch, const TContentReader& Read,
                                                      std::chrono::milliseconds Interval,
                                                      std::chrono::milliseconds Patience, std::stop_token Stop = {});

}  // namespace qv
