/*
 * Formats CSV fields and JSON values and writes to standard output while keeping the first failed
 * write. Print and FlushOutput set a shared WriteError only while it is still 0, and
 * CloseStandardOutput turns any set value into status 1 with a message on standard error.
 * PrintLines and ShownOnOutput apply TerminalText only when standard output is a terminal, a fact
 * checked once.
 */
#include "cli/Output.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "cli/OutputText.h"
#include "rtl/TextFiles.h"

namespace qv::cli {

namespace {

std::string CsvField(const std::string& Field) {
  // Quotes inside are doubled: a"b becomes "a""b".
  if (Field.find_first_of(",\"\r\n") == std::string::npos) return Field;
  std::string Quoted = "\"";
  for (char c : Field) Quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return Quoted + "\"";
}

}  // namespace

std::string CsvLine(const std::vector<std::string>& Fields) {
  std::string Line;
  for (std::size_t i = 0; i < Fields.size(); ++i) Line += (i ? "," : "") + CsvField(Fields[i]);
  return Line + "\n";
}

std::string JsonText(const TJson& Value) {
  // Indent -1 gives one line; the replace handler writes U+FFFD for invalid UTF-8 instead of
  // throwing.
  return Value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string JsonString(std::string_view Text) {
  // Printable ASCII other than a quote or a backslash stands in JSON as it is; anything else
  // takes the long way.
  if (std::all_of(Text.begin(), Text.end(), [](char c) { return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\'; }))
    return "\"" + std::string(Text) + "\"";
  return JsonText(TJson(std::string(Text)));
}

TJson ShortestNumber(float Value) {
  // The double nearest the float's shortest decimal text, which JSON then writes as that text.
  if (!std::isfinite(Value)) return nullptr;
  char Buffer[32];
  // For a float this yields its shortest text, such as "26.614183"; reading that back as a double
  // makes the dump print the same digits rather than the widened float's long ones.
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

namespace {
// The error number of the first write to standard output that failed, 0 while none did.
int WriteError = 0;

void NoteWriteError() {
  // A failure that left errno at 0 is recorded as EIO.
  if (WriteError == 0) WriteError = errno != 0 ? errno : EIO;
}
}  // namespace

void Print(std::string_view Text) {
  // Cleared so that an errno left over from an earlier call is not recorded for this write.
  errno = 0;
  if (std::fwrite(Text.data(), 1, Text.size(), stdout) != Text.size()) NoteWriteError();
}

void PrintLines(std::string_view Text) {
  const bool Terminal = OutputIsTerminal();
  while (!Text.empty()) {
    const std::size_t End = Text.find('\n');
    Print(ShownText(Text.substr(0, End), Terminal) + "\n");
    if (End == std::string_view::npos) break;
    Text.remove_prefix(End + 1);
  }
}

bool OutputIsTerminal() {
  static const bool Terminal = isatty(STDOUT_FILENO) != 0;
  return Terminal;
}

std::string ShownOnOutput(std::string_view Text) { return OutputIsTerminal() ? TerminalText(Text) : std::string(Text); }

std::string AlignedColumns(const std::vector<std::vector<std::string>>& Rows) {
  if (Rows.empty()) return {};
  std::vector<std::size_t> Width(Rows.front().size(), 0);
  for (const auto& Row : Rows)
    for (std::size_t c = 0; c < Row.size() && c < Width.size(); ++c)
      if (Row.size() == Width.size() || c == 0) Width[c] = std::max(Width[c], Row[c].size());
  std::string Text;
  for (const auto& Row : Rows) {
    std::string Line;
    for (std::size_t c = 0; c < Row.size(); ++c)
      Line += c + 1 < Row.size() ? Row[c] + std::string(Width[c] - Row[c].size() + 2, ' ') : Row[c];
    Text += Line + "\n";
  }
  return Text;
}

bool FlushOutput() {
  errno = 0;
  if (std::fflush(stdout) != 0) NoteWriteError();
  // ferror also catches stream errors that Print's own check did not see.
  return WriteError == 0 && std::ferror(stdout) == 0;
}

void GuardStandardStreams() {
  for (int Stream = STDIN_FILENO; Stream <= STDERR_FILENO; ++Stream) {
    // Only a descriptor that fcntl rejects with EBADF is filled.
    if (::fcntl(Stream, F_GETFD) != -1 || errno != EBADF) continue;
    // open gives the lowest free number, which is this one.
    const int Handle = ::open("/dev/null", O_RDONLY);
    if (Handle >= 0 && Handle != Stream) ::close(Handle);
  }
}

int CloseStandardOutput(int Status) {
  // Flushing first counts buffered data that fails before fclose runs.
  FlushOutput();
  if (WriteError == 0 && std::ferror(stdout) != 0) WriteError = EIO;
  errno = 0;
  if (std::fclose(stdout) != 0) NoteWriteError();
  if (WriteError == 0) return Status;
  std::fprintf(stderr, "quorvane-cli: write error: %s\n", SystemErrorText(WriteError).c_str());
  return 1;
}

}  // namespace qv::cli
