// The arguments of quorvane-cli, parsed into one record per command without running anything,
// so that a fuzzer or a test can call the parser alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/BacktestCommand.h"

namespace qv::cli {

/// How a command prints its results on standard output.
enum class TFormat { Text, Json, Csv };

/// quorvane-cli signals: teaches both networks and prints the two signals.
struct TSignalsArguments {
  std::optional<std::string> Short, Long;  // ten prices each as typed, comma-separated
  std::optional<std::string> File;         // an export or a .SAV file, loaded as Load does
  std::optional<int> TimeFrame;            // 0 ("5 Min") to 6 ("1 Week")
  std::optional<int> Decimals;             // 1 to 5
  std::optional<std::string> StopLoss, TakeProfit;  // whole numbers of pips, as typed
  std::optional<std::uint64_t> Seed;       // makes teaching and the percentages repeatable
  std::optional<std::string> Save;         // a .SAV file written as Save does
  std::optional<int> Runs;                 // trainings per signal, 1 to 100: prints their consensus
  bool Smooth = false;
  TFormat Format = TFormat::Text;
  std::optional<std::string> CsvFile;      // the CSV table written to this file as well
};

/// quorvane-cli import: loads a file and prints the prices and the short-term fields.
struct TImportArguments {
  std::string File;
  std::optional<int> Decimals;
  TFormat Format = TFormat::Text;
  std::optional<std::string> CsvFile;  // the CSV table written to this file as well
};

/// quorvane-cli backtest: a walk through every price of a file (BacktestCommand.h).
using TBacktestArguments = TBacktestOptions;

/// quorvane-cli scan: the signals of many exports at once.
struct TScanArguments {
  std::vector<std::string> Files;
  std::optional<int> Runs;           // trainings per signal; none: the stored number
  std::optional<std::uint64_t> Seed; // every file computed as signals --seed computes it
  int Jobs = 0;                      // threads; 0 uses every core
  std::optional<int> TimeFrame;      // none: from each file name, else "15 Min"
  bool Json = false;
  std::optional<int> Record;         // bars of each file's record (scan only); none: no record
};

/// quorvane-cli watch: follows exports and prints a line whenever a signal changes.
struct TWatchArguments : TScanArguments {};

/// A command to run.
using TCommand = std::variant<TSignalsArguments, TImportArguments, TBacktestArguments, TScanArguments, TWatchArguments>;

/// A text to print and leave with status 0: --help, help [COMMAND] or --version.
struct TInformation {
  std::string Text;
};

/// Arguments that do not form a command: exit status 2.
struct TUsageError {
  std::string Text;     // what was wrong, in one line
  std::string Command = {};  // the command it was given to, if any
};

using TParsed = std::variant<TCommand, TInformation, TUsageError>;

/// Parses the arguments (argv[0] is the program's name). Never prints, never exits.
TParsed ParseCommandLine(int argc, const char* const* argv);

/// The help text of the whole program, every command with its options (--help).
std::string HelpText();

/// The help text of one command (help COMMAND, COMMAND --help); empty for no such command.
std::string CommandHelpText(const std::string& Command);

}  // namespace qv::cli
