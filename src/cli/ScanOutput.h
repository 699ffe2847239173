// What quorvane-cli scan and watch print of a file's signals: one JSON object per file, or a
// row of a text table.
#pragma once

#include <string>
#include <vector>

#include "watch/Scan.h"
#include "cli/Output.h"

namespace qv::cli {

/// A file's result as one JSON object: "file", "instrument", "timeFrame", "prices",
/// "lastPrice", "lastTime", "runs", "seed" (of a file that failed, the seed given or null),
/// "error" (null, or the system's error) and, when computed, "short" and "long" as
/// `signals --json` gives them; with a record asked for (RecordBars), "record": "from", "to",
/// and per series "text", "hits", "misses", "flat", "hitRate", "lastMoveHitRate", the
/// p-values and "verdict", or "error" for a file without one.
TJson ScanJson(const TScanResult& Result, const TScanSettings& Settings);

/// The header and the rows of the text table of results, columns aligned; for a terminal,
/// the names and errors with their control characters shown (ShownOnOutput). WithRecord adds
/// a column of each file's record.
std::string ScanTable(const std::vector<TScanResult>& Results, bool WithRecord = false);

/// A file's record in a table cell (RecordSummary), or why it has none.
std::string RecordCell(const TScanResult& Result);

/// The signal of a result in a few words: "Short term Buy, long term No trade", with the
/// consensus shares of several trainings; the error of a failed one.
std::string SignalWords(const TScanResult& Result);

}  // namespace qv::cli
