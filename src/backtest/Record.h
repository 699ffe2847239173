// The record beside a signal: how often the same signal was right on the last bars of its
// file, with its verdict. Records are kept per file, each bar's signals with the prices they
// were computed from, so an unchanged file is not taught again and a grown one teaches only its
// new bars.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "backtest/Backtest.h"
#include "files/Options.h"

namespace qv {

/// A signal's record on the last bars of a history.
struct TRecord {
  int From = 0, To = 0;       // the bars scored, counted from 1
  TSeriesReport Short, Long;  // their figures and verdicts
  int Taught = 0;             // bars whose signals were taught for it; the others were kept
};

/// What a record is asked of: the history of a file, the settings of its signals (levels,
/// decimals, trainings; spread and horizon as a backtest has them) and how many of its last
/// bars to score.
struct TRecordJob {
  std::string File;                   // what the kept signals are filed under
  const THistory* History = nullptr;
  TBacktestSettings Settings;
  int Bars = DefaultRecordBars;
};

/// How many of the last bars of a history a record of Bars bars looks at: the bars it scores,
/// with the long-term series of the first of them before it and the bar after the last.
int RecordHistoryBars(int Bars);

/// A record in a table cell: "Short 48% of 164, long 51% of 170: no edge shown", or with a
/// verdict each where they differ: "Short 48% of 164: no edge shown; long 38% of 170: worse than chance".
std::string RecordSummary(const TRecord& Record);

/// A record, or the error of a history that has none (too short, settings refused, a failed
/// training), in the system's words.
struct TRecordOutcome {
  std::optional<TRecord> Record;
  std::string Error;
};

/// Records, with the signals they were made of kept per file. Safe to use from several threads.
class TRecordBook {
public:
  /// Every record draws from Seed (each bar's trainings from it and the bar's prices); none:
  /// a fresh seed for the book's life.
  explicit TRecordBook(std::optional<std::uint64_t> Seed = std::nullopt);

  /// The records of Jobs, each the backtest of the last Bars bars that have a later bar: the
  /// signals not kept for their prices and settings taught together on Batch (its progress
  /// counts them), then scored. Afterwards a file keeps the signals of its record's bars only.
  /// Std::nullopt when Stop was requested; nothing is kept of that run.
  std::optional<std::vector<TRecordOutcome>> Records(std::span<const TRecordJob> Jobs, TTrainingBatch& Batch,
                                                     std::stop_token Stop = {});

  std::uint64_t Seed() const { return FSeed; }

private:
  // The signals of a bar, filed under the closes they were computed from.
  using TKept = std::map<std::vector<double>, std::pair<TBarSignal, TBarSignal>>;
  struct TFileSignals {
    std::vector<long long> Settings;  // stop loss, take profit, decimals, trainings they were taught with
    TKept Signals;
  };

  std::uint64_t FSeed;
  std::mutex FLock;  // guards FFiles
  std::map<std::string, TFileSignals> FFiles;
};

}  // namespace qv
