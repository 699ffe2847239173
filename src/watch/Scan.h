// Signals of many price exports at once: each export read as the Load command reads it into a
// new calculator window, both series computed as Calculate computes them, every training of
// every file taught together on the batch teacher (all cores). What one file gives is the
// signals `quorvane-cli signals --file` gives for it with the same seed, or the error that
// command would show.
#pragma once

#include <array>
#include <chrono>
#include <memory>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "backtest/Record.h"
#include "calculator/SignalBatch.h"
#include "files/Instrument.h"
#include "watch/FileWatch.h"

namespace qv {

/// What a scan computes the signals with.
struct TScanSettings {
  int Runs = 1;                        // trainings per signal (1 to 100)
  std::optional<std::uint64_t> Seed;   // every file as `signals --seed` with it; none: fresh seeds
  int Threads = 0;                     // 0: every core
  std::optional<int> TimeFrame;        // none: the one the file name gives, else "15 Min"
  std::optional<int> Decimals;         // none: the instrument's
  std::string OptionsFile;             // the options of the instruments; empty: the user's
  int RecordBars = 0;                  // bars of each file's record beside its signals; 0: no record
};

/// One export read as a new window's Load command reads it, ready to be computed.
struct TScanInput {
  std::string File;
  std::string Instrument;
  int TimeFrame = NewWindowTimeFrame;
  int Prices = 0;            // prices the export holds
  std::string LastPrice;     // the newest price as the short-term field shows it
  std::string LastTime;      // date and time of the newest bar as the export writes them, or empty
  TSeriesInput Short, Long;  // the series as Calculate takes them from the fields
};

/// An input that names its file, its instrument and time frame, and holds nothing else yet.
TScanInput NamedInput(const std::string& FileName, const TScanSettings& Settings);

/// Reads the complete Text of an export named FileName (its extension chooses the reader)
/// into a scan input, with the options of its instrument and time frame. Raises what Load and Calculate
/// raise for it: the readers' errors, "Unsupported file format!", the conversion errors of a
/// price that is no number or missing (fewer than ten prices) saying where it is. Only what
/// the signals need is kept of the prices: their count, the most decimals one is written with
/// and the newest LongTermLimit of them.
TScanInput ScanInputOf(const std::string& FileName, const std::string& Text, const TScanSettings& Settings);

/// A series' result as a window shows it.
struct TScanSeries {
  bool NoData = true;
  TDecision Decision;     // kind, percentages, levels
  double Predicted = 0;
  TResultTexts Texts;     // the probability, predicted price and level texts
  TConsensus Consensus;   // Runs 0 for a signal of one training
};

/// What a scan found for one file.
struct TScanResult {
  std::string File;
  std::string Error;       // the system's error, empty when the signals were computed
  TScanInput Input;        // as read
  std::uint64_t Seed = 0;  // the seed the file was computed with
  TScanSeries Short, Long;
  std::chrono::system_clock::time_point Calculated;  // when its signals were computed
  std::optional<TRecord> Record;  // the signals' record on the file's last bars, when asked for
  std::string RecordError;        // why there is none although it was asked for
  bool Ok() const { return Error.empty(); }
};

/// A file's read outcome: its input, or the error that stopped the read (then the input
/// holds the file, its instrument and time frame only); with a record asked for, the last bars
/// of the file's history the record looks at (RecordHistoryBars) or why they could not be read.
struct TScanRead {
  TScanInput Input;
  std::string Error;
  std::shared_ptr<const THistory> History = nullptr;
  std::string HistoryError = {};
};

/// Reads a complete content of an export for a scan, in one pass over its lines: the
/// content's TScanRead, which holds its input or the error of its load. The file's own errors
/// (it cannot be read, it is no text) are raised: a file watch tells them as the file's.
TContentReader ScanReader(const TScanSettings& Settings);

/// The read a change of a file watch that looked with ScanReader tells of the file FileName:
/// its new content's, or the file's error.
TScanRead ScanReadOf(const std::string& FileName, const TFileChange& Change, const TScanSettings& Settings);

/// Computes the signals of read files (one result per read, in order) on the batch teacher,
/// then, with Settings.RecordBars and a book of Records, each file's record (the signals'
/// levels, decimals and trainings, every file's new bars taught together). Std::nullopt when
/// Stop was requested. Progress may be read from any thread while it runs.
class TScanner {
public:
  std::optional<std::vector<TScanResult>> Run(std::span<const TScanRead> Reads, const TScanSettings& Settings,
                                              std::stop_token Stop = {}, TRecordBook* Records = nullptr);
  double Progress() const;  // 0 to 1

private:
  // Fills the records of the results computed; false when stopped.
  bool TakeRecords(std::vector<TScanResult>& Results, std::span<const TScanRead> Reads, const TScanSettings& Settings,
                   TRecordBook& Records, std::stop_token Stop);

  TTrainingBatch FBatch;
};

/// Reads files once they are complete (FirstContents of FileWatch.h, a look every Interval):
/// a file that cannot be read or loaded has the read's error, one that did not come to rest
/// within Patience the error SStillWritten.
std::vector<TScanRead> ReadScanFiles(std::span<const std::string> Files, const TScanSettings& Settings,
                                     std::chrono::milliseconds Interval = std::chrono::milliseconds(50),
                                     std::chrono::milliseconds Patience = std::chrono::milliseconds(10000));

/// The text of the exception being handled, as the error box shows it (ErrorBoxText).
std::string CurrentErrorText();

}  // namespace qv
