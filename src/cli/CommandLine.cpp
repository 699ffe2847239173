#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

#include "app/Version.h"
#include "files/Options.h"
#include "rtl/SysUtils.h"

namespace qv::cli {

namespace {

const char* const SProgram = "quorvane-cli";

// Raised while the texts are turned into a command; becomes TUsageError.
struct TBadArgument {
  std::string Text;
};

// The texts of an option as given, and whether it was given at all.
struct TGiven {
  std::string Text;
  CLI::Option* Option = nullptr;
  bool Present() const { return Option && Option->count() > 0; }
  std::optional<std::string> Value() const { return Present() ? std::optional(Text) : std::nullopt; }
};

// A time frame by its name ("1 Hour", any case) or its index (0 to 6).
int TimeFrameOf(const std::string& Text) {
  for (std::size_t i = 0; i < TimeFrameNames.size(); ++i)
    if (UpperCase(TimeFrameNames[i]) == UpperCase(Text) || Text == std::to_string(i)) return static_cast<int>(i);
  throw TBadArgument{"unknown time frame " + Text + " (\"5 Min\" ... \"1 Week\" or 0 ... 6)"};
}

int DecimalsOf(const std::string& Text) {
  int Decimals = 0;
  if (!TryStrToInt(Text, Decimals) || Decimals < 1 || Decimals > MaxDecimals) throw TBadArgument{"--decimals takes 1 to 5"};
  return Decimals;
}

std::string PipsOf(const std::string& Option, const std::string& Text) {
  int Value = 0;
  if (!TryStrToInt(Text, Value)) throw TBadArgument{Option + " takes a whole number of pips"};
  return Text;
}

// A whole number from Low to High; the message says what the option takes.
int Whole(const std::string& Option, const std::string& Text, int Low, int High, const char* Range) {
  int Value = 0;
  if (!TryStrToInt(Text, Value) || Value < Low || Value > High) throw TBadArgument{Option + " takes " + Range};
  return Value;
}

int RunsOf(const std::string& Text) { return Whole("--runs", Text, 1, MaxTrainings, "1 to 100 trainings"); }

int BarOf(const std::string& Option, const std::string& Text) {
  return Whole(Option, Text, 1, std::numeric_limits<int>::max(), "a bar number, 1 or more");
}

double SpreadOf(const std::string& Text) {
  double Value = 0;
  if (!TryStrToFloat(Text, Value) || !std::isfinite(Value) || Value < 0)
    throw TBadArgument{"--spread takes a number of pips, 0 or more"};
  return Value;
}

std::uint64_t SeedOf(const std::string& Text) {
  std::uint64_t Seed = 0;
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Seed);
  if (Text.empty() || Error != std::errc() || End != Text.data() + Text.size()) throw TBadArgument{"--seed takes a number"};
  return Seed;
}

std::string PricesOf(const std::string& Option, const std::string& Text) {
  if (std::count(Text.begin(), Text.end(), ',') >= 10) throw TBadArgument{Option + " takes at most 10 prices"};
  return Text;
}

std::optional<int> Convert(const TGiven& Given, int (*To)(const std::string&)) {
  return Given.Present() ? std::optional(To(Given.Text)) : std::nullopt;
}

// Both output choices of a command: --json or --csv, never both.
struct TFormatFlags {
  bool Json = false;
  bool Csv = false;
  void AddTo(CLI::App& Command, const char* CsvTable) {
    Command.add_flag("--json", Json, "Print the results as one line of JSON (UTF-8)");
    Command.add_flag("--csv", Csv, CsvTable);
  }
  TFormat Format() const {
    if (Json && Csv) throw TBadArgument{"--json and --csv exclude each other"};
    return Json ? TFormat::Json : Csv ? TFormat::Csv : TFormat::Text;
  }
};

// The parser with every command and option; the texts land in the members.
struct TParser {
  CLI::App App{"Buy, Sell and No trade signals from short price series, with stop-loss and take-profit levels.",
               SProgram};
  CLI::App* Signals = nullptr;
  CLI::App* Import = nullptr;
  CLI::App* Backtest = nullptr;
  TGiven Short, Long, File, TimeFrame, Decimals, StopLoss, TakeProfit, Seed, Save, Runs, ImportDecimals;
  std::string ImportFile;
  std::vector<std::string> BacktestFiles;
  TGiven BtTimeFrame, BtDecimals, BtStopLoss, BtTakeProfit, BtSpread, BtHorizon, BtRuns, BtSeed, BtJobs, BtFrom,
      BtTo, BtCsv;
  bool BtJson = false;
  bool Smooth = false;
  // scan and watch take the same options.
  struct TScanOptions {
    CLI::App* Command = nullptr;
    std::vector<std::string> Files;
    TGiven Runs, Seed, Jobs, TimeFrame;
    bool Json = false;
  } Scan, Watch;
  TGiven ScanRecord;
  TFormatFlags SignalsFormat, ImportFormat;

  TParser() {
    App.set_version_flag("--version", std::string(SProgram) + " " + std::string(ProgramVersion),
                         "Print the version and exit");
    App.require_subcommand(1, 1);
    App.footer("Exit status: 0 success, 1 error (the message on standard error), 2 usage error.\n"
               "Options live in $XDG_CONFIG_HOME/quorvane/SYS (~/.config/quorvane/SYS);\n"
               "QUORVANE_OPTIONS=FILE names another file.");

    Signals = App.add_subcommand(
        "signals",
        "Teach both networks and print the short-term and long-term signals.\n"
        "  Prices are texts as typed, oldest first, separated by commas; an empty item is an\n"
        "  empty price field. Stop loss, take profit and decimals default to the stored options\n"
        "  of the time frame (the file's, for a .SAV file) and are stored again, as Calculate\n"
        "  does; the options given here win over the file.");
    Add(*Signals, "--short", Short, "The ten short-term prices", "P1,...,P10");
    Add(*Signals, "--long", Long, "The ten long-term peaks", "P1,...,P10");
    Add(*Signals, "--file", File, "Load a CSV, XML or TXT export or a .SAV file as the Load command does", "FILE");
    Add(*Signals, "--timeframe", TimeFrame, "\"5 Min\", \"15 Min\", \"30 Min\", \"1 Hour\", \"4 Hours\", \"1 Day\", "
                                            "\"1 Week\" or 0 to 6", "NAME|INDEX");
    Add(*Signals, "--decimals", Decimals, "Decimals of the prices", "1-5");
    Add(*Signals, "--stop-loss", StopLoss, "Stop loss in pips", "PIPS");
    Add(*Signals, "--take-profit", TakeProfit, "Take profit in pips", "PIPS");
    Signals->add_flag("--smooth", Smooth, "Smooth the series with wavelets before teaching");
    Add(*Signals, "--runs", Runs, "Compute each signal from K trainings and print their consensus", "K");
    Add(*Signals, "--seed", Seed, "Make teaching and the percentage draw repeatable", "N");
    Add(*Signals, "--save", Save, "Write the inputs and results to a .SAV file as the Save command does", "OUT.SAV");
    SignalsFormat.AddTo(*Signals, "Print the results as CSV: a header, then one row per series");

    Import = App.add_subcommand(
        "import",
        "Load FILE as the Load command does and print the loaded prices, then the ten\n"
        "  short-term field texts.");
    Import->add_option("FILE", ImportFile, "A CSV, XML or TXT export or a .SAV file")->required()->type_name("");
    Add(*Import, "--decimals", ImportDecimals, "Decimals of the prices written to the fields", "1-5");
    ImportFormat.AddTo(*Import, "Print the prices and the fields as CSV rows: list, position, text");

    Backtest = App.add_subcommand(
        "backtest",
        "Walk through every price of each FILE (an export or a .SAV file): at each bar both\n"
        "  signals from the prices up to it, as Calculate computes them, scored on the prices\n"
        "  after it (trades to take profit, stop loss or the horizon, less the spread) beside the\n"
        "  baselines \"last move\" and \"always Buy\", with a verdict. Several files are taught\n"
        "  together on every core: a table of their verdicts, or one line of JSON per file;\n"
        "  exits 1 when a file gave an error.");
    Backtest->add_option("FILE", BacktestFiles, "Exports or .SAV files")->type_name("");
    Add(*Backtest, "--timeframe", BtTimeFrame, "As for signals", "NAME|INDEX");
    Add(*Backtest, "--decimals", BtDecimals, "Decimals of the prices", "1-5");
    Add(*Backtest, "--stop-loss", BtStopLoss, "Stop loss in pips", "PIPS");
    Add(*Backtest, "--take-profit", BtTakeProfit, "Take profit in pips", "PIPS");
    Add(*Backtest, "--spread", BtSpread, "Pips each trade costs (0)", "PIPS");
    Add(*Backtest, "--horizon", BtHorizon, "Bars a trade stays open at most (50)", "BARS");
    Add(*Backtest, "--runs", BtRuns, "Trainings per signal (the stored number)", "K");
    Add(*Backtest, "--seed", BtSeed, "Make the run repeatable", "N");
    Add(*Backtest, "--jobs", BtJobs, "Threads to use (0, the default: every core)", "N");
    Add(*Backtest, "--from", BtFrom, "First bar to test, counted from 1", "BAR");
    Add(*Backtest, "--to", BtTo, "Last bar to test", "BAR");
    Backtest->add_flag("--json", BtJson, "Print the summary as one line of JSON (UTF-8) per file");
    Add(*Backtest, "--csv", BtCsv, "Write one CSV row per bar to OUT (one FILE only)", "OUT");

    Scan.Command = App.add_subcommand(
        "scan",
        "Compute both signals of every FILE (CSV, XML or TXT exports) at once, each as\n"
        "  \"signals --file\" computes it, on every core. A file being written is read once it\n"
        "  is complete. Prints a table, or one line of JSON per file; exits 1 when a file\n"
        "  gave an error.");
    AddScanOptions(Scan);
    Add(*Scan.Command, "--record", ScanRecord,
        "Add each file's record: the same signals scored on its last N bars (taught once per bar's prices)", "N");
    Watch.Command = App.add_subcommand(
        "watch",
        "Follow every FILE: print each file's signals once at the start and a line whenever\n"
        "  a file's signal changes (or it turns unreadable), until SIGINT or SIGTERM (exit 0).");
    AddScanOptions(Watch);
  }

  static void AddScanOptions(TScanOptions& O) {
    O.Command->add_option("FILE", O.Files, "Exports (CSV, XML or TXT)")->type_name("");
    Add(*O.Command, "--runs", O.Runs, "Trainings per signal (the stored number)", "K");
    Add(*O.Command, "--seed", O.Seed, "Compute every file as signals --seed N does", "N");
    Add(*O.Command, "--jobs", O.Jobs, "Threads to use (0, the default: every core)", "N");
    Add(*O.Command, "--timeframe", O.TimeFrame, "Time frame of every file (default: from the file name, "
                                                "EURUSD-M15.csv is \"15 Min\", else \"15 Min\")", "NAME|INDEX");
    O.Command->add_flag("--json", O.Json, "Print one line of JSON (UTF-8) per file");
  }

  static TScanArguments ScanArgumentsOf(const TScanOptions& O) {
    if (O.Files.empty()) throw TBadArgument{std::string(O.Command->get_name()) + " takes one or more files"};
    TScanArguments A;
    A.Files = O.Files;
    A.Runs = Convert(O.Runs, RunsOf);
    if (O.Seed.Present()) A.Seed = SeedOf(O.Seed.Text);
    if (O.Jobs.Present()) A.Jobs = Whole("--jobs", O.Jobs.Text, 0, 1024, "a number of threads, 0 for every core");
    A.TimeFrame = Convert(O.TimeFrame, TimeFrameOf);
    A.Json = O.Json;
    return A;
  }

  bool IsCommand(const std::string& Name) const {
    try {
      return App.get_subcommand(Name) != nullptr;
    } catch (const CLI::OptionNotFound&) {
      return false;
    }
  }

  static void Add(CLI::App& Command, const char* Name, TGiven& Given, const char* Help, const char* Type) {
    Given.Option = Command.add_option(Name, Given.Text, Help)->type_name(Type);
  }

  TBacktestArguments BacktestCommand() const {
    if (BacktestFiles.empty()) throw TBadArgument{"backtest takes one or more files"};
    if (BacktestFiles.size() > 1 && BtCsv.Present())
      throw TBadArgument{"--csv writes the bars of one backtest: give it one file"};
    TBacktestArguments A;
    A.Files = BacktestFiles;
    A.TimeFrame = Convert(BtTimeFrame, TimeFrameOf);
    A.Decimals = Convert(BtDecimals, DecimalsOf);
    if (BtStopLoss.Present())
      A.StopLoss = Whole("--stop-loss", BtStopLoss.Text, 1, std::numeric_limits<int>::max(), "a whole number of pips, 1 or more");
    if (BtTakeProfit.Present())
      A.TakeProfit =
          Whole("--take-profit", BtTakeProfit.Text, 1, std::numeric_limits<int>::max(), "a whole number of pips, 1 or more");
    if (BtSpread.Present()) A.Spread = SpreadOf(BtSpread.Text);
    if (BtHorizon.Present())
      A.Horizon = Whole("--horizon", BtHorizon.Text, 1, std::numeric_limits<int>::max(), "a whole number of bars, 1 or more");
    A.Runs = Convert(BtRuns, RunsOf);
    if (BtSeed.Present()) A.Seed = SeedOf(BtSeed.Text);
    if (BtJobs.Present()) A.Jobs = Whole("--jobs", BtJobs.Text, 0, 1024, "a number of threads, 0 for every core");
    if (BtFrom.Present()) A.From = BarOf("--from", BtFrom.Text);
    if (BtTo.Present()) A.To = BarOf("--to", BtTo.Text);
    A.Json = BtJson;
    A.Csv = BtCsv.Value();
    return A;
  }

  TCommand Command() const {
    if (Backtest->parsed()) return BacktestCommand();
    if (Scan.Command->parsed()) {
      TScanArguments A = ScanArgumentsOf(Scan);
      if (ScanRecord.Present())
        A.Record = Whole("--record", ScanRecord.Text, 1, std::numeric_limits<int>::max(), "a number of bars, 1 or more");
      return A;
    }
    if (Watch.Command->parsed()) return TWatchArguments{ScanArgumentsOf(Watch)};
    if (Import->parsed()) return TImportArguments{ImportFile, Convert(ImportDecimals, DecimalsOf), ImportFormat.Format()};
    TSignalsArguments A;
    if (Short.Present()) A.Short = PricesOf("--short", Short.Text);
    if (Long.Present()) A.Long = PricesOf("--long", Long.Text);
    A.File = File.Value();
    A.TimeFrame = Convert(TimeFrame, TimeFrameOf);
    A.Decimals = Convert(Decimals, DecimalsOf);
    if (StopLoss.Present()) A.StopLoss = PipsOf("--stop-loss", StopLoss.Text);
    if (TakeProfit.Present()) A.TakeProfit = PipsOf("--take-profit", TakeProfit.Text);
    if (Seed.Present()) A.Seed = SeedOf(Seed.Text);
    A.Save = Save.Value();
    A.Runs = Convert(Runs, RunsOf);
    A.Smooth = Smooth;
    A.Format = SignalsFormat.Format();
    return A;
  }
};

}  // namespace

TParsed ParseCommandLine(int argc, const char* const* argv) {
  TParser Parser;
  // A first word that is no option and no command is a command misspelt, not a stray value.
  if (argc > 1 && argv[1][0] != '-' && !Parser.IsCommand(argv[1]))
    return TUsageError{"unknown command " + std::string(argv[1])};
  try {
    Parser.App.parse(argc, argv);
    return Parser.Command();
  } catch (const CLI::CallForHelp&) {
    // Help of the program lists every command with its options; help of a command, its own.
    if (Parser.App.get_subcommands().empty()) return TInformation{HelpText()};
    return TInformation{Parser.App.help()};
  } catch (const CLI::CallForAllHelp&) {
    return TInformation{HelpText()};
  } catch (const CLI::CallForVersion& Version) {
    return TInformation{std::string(Version.what()) + "\n"};
  } catch (const CLI::ParseError& Error) {
    return TUsageError{Error.what()};
  } catch (const TBadArgument& Error) {
    return TUsageError{Error.Text};
  }
}

std::string HelpText() {
  const TParser Parser;
  return Parser.App.help("", CLI::AppFormatMode::All);
}

}  // namespace qv::cli
