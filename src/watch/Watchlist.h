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

/// What a watched file showed last.
struct TWatchState {
  std::optional<TScanResult> Result;  // the last signals computed, kept through later errors
  std::string Error;                  // why the file cannot be read or computed now; empty when fine
};

/// What a new result of a watched file tells the trader.
enum class TWatchEvent {
  None,      // nothing: the same signal kinds, or the error told already
  First,     // the file's first signals
  Changed,   // a signal kind differs from the last signals computed
  Failed,    // an error other than the one told last (the last signals are kept)
  Readable,  // readable again, with the signal kinds it had before its error
};

/// Whether a series' signal kind changed: Buy, Sell, No trade and "no data" are four kinds.
bool SignalKindChanged(const TScanSeries& Was, const TScanSeries& Now);

/// The rule of everything that follows files (quorvane-cli watch, the watchlist): takes a new
/// result into State and says what it tells.
TWatchEvent TakeResult(TWatchState& State, const TScanResult& Result);

/// One watched export.
struct TWatchRow : TWatchState {
  std::string File;
  std::string Instrument;             // chosen by the user, or taken from the file name
  bool Changed = false;               // its signal changed since the user last acknowledged it
};

/// What a new result of a row meant: a log entry in its parts.
struct TWatchNews {
  bool SignalChanged = false;  // a signal differs from the last one computed
  std::string Time;            // when, as LocalTimeText writes it
  std::string Instrument;      // the row's instrument
  std::string Text;            // what happened: "Short term Buy -> Sell"; empty when nothing to tell
  bool Empty() const { return Text.empty(); }
  /// The line of the log: "2026-01-02 12:05:31  EURUSD  Short term Buy -> Sell".
  std::string LogLine() const { return Time + "  " + Instrument + "  " + Text; }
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

  /// Takes a computed result (or its error) for the row of its file by the rule of TakeResult:
  /// the first result of a row is told but is no change; a later one whose signal kinds differ
  /// marks the row and tells it; an error keeps the last signals and is told once. Time stamps
  /// the news.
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
