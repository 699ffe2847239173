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

/// A float as a JSON number with the shortest digits that read back as that float (26.614183).
TJson ShortestNumber(float Value);
/// A number, or null when it is not finite or there is none.
TJson JsonNumber(std::optional<double> Value);

/// A table as CSV lines: the header, then the rows; a field holding a comma, a quote or a line
/// break is quoted.
std::string CsvText(const std::vector<std::string>& Header, const std::vector<std::vector<std::string>>& Rows);

/// Writes Text to standard output as it is (JSON).
void Print(std::string_view Text);
/// Writes lines to standard output; on a terminal each line is TerminalText, so no control
/// character from a file reaches it.
void PrintLines(std::string_view Text);

}  // namespace qv::cli
