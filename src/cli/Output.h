// What quorvane-cli prints: JSON a parser can trust, CSV tables, and text a terminal shows as
// text (TerminalText of OutputText.h). Everything a file brought in passes through here.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::cli {

/// A JSON value whose objects keep their keys in the order they were added.
using TJson = nlohmann::ordered_json;

/// The JSON text of Value on one line; bytes that are not UTF-8 become U+FFFD and control
/// characters are escaped, so the result is valid UTF-8 JSON whatever the files held.
std::string JsonText(const TJson& Value);

/// A text as a JSON string, as JsonText writes it.
std::string JsonString(std::string_view Text);

/// A float as a JSON number with the shortest digits that read back as that float (26.614183).
TJson ShortestNumber(float Value);
/// A number, or null when it is not finite or there is none.
TJson JsonNumber(std::optional<double> Value);

/// One row of a CSV table, with its line end; a field holding a comma, a quote or a line break
/// is quoted.
std::string CsvLine(const std::vector<std::string>& Fields);
/// A table as CSV lines: the header, then the rows (CsvLine each).
std::string CsvText(const std::vector<std::string>& Header, const std::vector<std::vector<std::string>>& Rows);

/// Writes Text to standard output as it is (JSON).
void Print(std::string_view Text);
/// Writes lines to standard output; on a terminal each line is TerminalText, so no control
/// character from a file reaches it.
void PrintLines(std::string_view Text);
/// True when standard output is a terminal.
bool OutputIsTerminal();
/// A name or text from a file for a line of standard output: on a terminal its control
/// characters, line ends included, shown as "\xHH" (so a file name holding a line end cannot
/// forge a line); elsewhere as it is.
std::string ShownOnOutput(std::string_view Text);

/// Rows of cells as lines of aligned columns, two blanks apart, the first row the header. The
/// widths come from the rows as long as the header; a shorter row (a file and its error) runs
/// on from its second cell.
std::string AlignedColumns(const std::vector<std::vector<std::string>>& Rows);
/// Hands what standard output holds to the system now (watch, line by line). False when a
/// write to it has failed, now or before.
bool FlushOutput();

/// Keeps standard input, output and error taken: one the program was started without
/// (">&-") gets /dev/null opened read-only, so that no file the program opens takes its
/// number and a write to it fails (and is reported) instead of going nowhere.
void GuardStandardStreams();
/// Flushes and closes standard output at the end of the program. When any write to it has
/// failed (a full disk, a closed output), says "quorvane-cli: write error: REASON" on standard
/// error and returns 1; otherwise returns Status.
int CloseStandardOutput(int Status);

}  // namespace qv::cli
