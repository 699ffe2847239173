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
/// `signals --json` gives them.
TJson ScanJson(const TScanResult& Result, const TScanSettings& Settings);

/// The header and the rows of the text table of results, columns aligned; for a terminal,
/// the names and errors with their control characters shown (ShownOnOutput).
std::string ScanTable(const std::vector<TScanResult>& Results);

/// The signal of a result in a few words: "Short term Buy, long term No trade", with the
/// consensus shares of several trainings; the error of a failed one.
std::string SignalWords(const TScanResult& Result);

}  // namespace qv::cli
