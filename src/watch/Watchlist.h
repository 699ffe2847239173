// The watchlist: exports that a platform keeps writing, each with its last signals, kept in
// the user's settings folder. It decides what a new result means for the trader (a changed
// signal, an error) and says so in a log line; the window only shows it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "watch/Scan.h"

namespace qv {

/// One watched export.
struct TWatchRow {
  std::string File;
  std::string Instrument;             // chosen by the user, or taken from the file name
  std::optional<TScanResult> Result;  // the last signals computed, kept through later errors
  std::string Error;                  // why the file cannot be read or computed now; empty when fine
  bool Changed = false;               // its signal changed since the user last acknowledged it
};

/// What a new result of a row meant.
struct TWatchNews {
  bool SignalChanged = false;  // a signal differs from the last one computed
  std::string LogLine;         // "12:05:31  EURUSD  Short term Buy -> Sell"; empty when nothing to tell
};

/// A time in the local time zone, formatted by strftime's Format ("2026-01-02 10:11:12").
std::string LocalTimeText(std::chrono::system_clock::time_point Time, const char* Format = "%Y-%m-%d %H:%M:%S");

/// The signals of a result in words: "Short term Buy, long term No trade".
std::string SignalSummary(const TScanResult& Result);

class TWatchlist {
public:
  const std::vector<TWatchRow>& Rows() const { return FRows; }
  /// Adds a file at the end (a file already listed is not added twice); false when listed.
  bool Add(const std::string& File, const std::string& Instrument = {});
  /// Removes row Index.
  void Remove(std::size_t Index);
  /// Gives row Index the instrument name the user chose (empty: the file name's again).
  void SetInstrument(std::size_t Index, const std::string& Instrument);
  /// Clears the change mark of row Index.
  void Acknowledge(std::size_t Index);

  /// Takes a computed result (or its error) for the row of its file. The first result of a
  /// row is no change; a later one whose signal kinds differ marks the row and tells it; an
  /// error keeps the last signals and tells the error once. Time stamps the log line.
  TWatchNews Apply(const TScanResult& Result, std::chrono::system_clock::time_point Time);
  /// The row of File, or nullopt.
  std::optional<std::size_t> IndexOf(const std::string& File) const;

  /// Whether a changed signal is also told by a desktop notification.
  bool Notify = true;

  /// Writes the list (files, chosen instruments, Notify) to FileName whole.
  void Save(const std::string& FileName) const;
  /// Reads a list written by Save; a missing file is an empty list, a line that means nothing
  /// is skipped. Replaces the rows.
  void Load(const std::string& FileName);

private:
  std::vector<TWatchRow> FRows;
};

/// The file the watchlist is kept in: "Watchlist" in the user's settings folder.
std::string WatchlistFileName();

}  // namespace qv
