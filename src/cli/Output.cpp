#include "cli/Output.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>

#include "cli/OutputText.h"

namespace qv::cli {

namespace {

std::string CsvField(const std::string& Field) {
  if (Field.find_first_of(",\"\r\n") == std::string::npos) return Field;
  std::string Quoted = "\"";
  for (char c : Field) Quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return Quoted + "\"";
}

std::string CsvLine(const std::vector<std::string>& Fields) {
  std::string Line;
  for (std::size_t i = 0; i < Fields.size(); ++i) Line += (i ? "," : "") + CsvField(Fields[i]);
  return Line + "\n";
}

}  // namespace

std::string JsonText(const TJson& Value) {
  return Value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

TJson ShortestNumber(float Value) {
  // The double nearest the float's shortest decimal text, which JSON then writes as that text.
  if (!std::isfinite(Value)) return nullptr;
  char Buffer[32];
  const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
  double Number = 0;
  std::from_chars(Buffer, Result.ptr, Number);
  return Number;
}

TJson JsonNumber(std::optional<double> Value) {
  if (!Value || !std::isfinite(*Value)) return nullptr;
  return *Value;
}

std::string CsvText(const std::vector<std::string>& Header, const std::vector<std::vector<std::string>>& Rows) {
  std::string Text = CsvLine(Header);
  for (const auto& Row : Rows) Text += CsvLine(Row);
  return Text;
}

void Print(std::string_view Text) { std::fwrite(Text.data(), 1, Text.size(), stdout); }

void PrintLines(std::string_view Text) {
  static const bool Terminal = isatty(STDOUT_FILENO) != 0;
  while (!Text.empty()) {
    const std::size_t End = Text.find('\n');
    std::printf("%s\n", ShownText(Text.substr(0, End), Terminal).c_str());
    if (End == std::string_view::npos) break;
    Text.remove_prefix(End + 1);
  }
}

}  // namespace qv::cli
