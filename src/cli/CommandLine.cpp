/*
 * Turns the program's arguments into a TParsed: a command record, a help or version text, or a
 * usage error. TParser builds a CLI11 app with one subcommand per command and registers each
 * option through TCommandDefinition, so the help lists exactly what the parser accepts. Option
 * texts land as plain strings in TGiven members. After CLI11 parses, Command() finds the
 * subcommand that ran and rejects options swallowed as values and any leftover arguments. It then
 * converts and range-checks each given text into that command's argument record. Conversion
 * failures are thrown as TBadArgument and, like CLI11's own errors, are caught in ParseCommandLine
 * and returned as a TUsageError.
 */
#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

#include "app/Version.h"
#include "cli/HelpLayout.h"
#include "files/Options.h"
#include "rtl/SysUtils.h"

namespace qv::cli {

namespace {

const char* const SProgram = "quorvane-cli";
// These names are listed in the messages for an unknown command and should match the commands the
// parser defines.
const char* const SCommands = "signals, import, backtest, scan or watch";

// Raised while the texts are turned into a command; becomes TUsageError.
struct TBadArgument {
  // The whole message, without the program's name, which the caller adds.
  std::string Text;
};

// The texts of an option as given, and whether it was given at all.
struct TGiven {
  std::string Text;
  CLI::Option* Option = nullptr;
  // An unregistered TGiven, whose Option is null, counts as absent. An option given with an empty
  // value still counts as present.
  bool Present() const { return Option && Option->count() > 0; }
  std::optional<std::string> Value() const { return Present() ? std::optional(Text) : std::nullopt; }
};

// A time frame by its name ("1 Hour", any case) or its index (0 to 6).
int TimeFrameOf(const std::string& Text) {
  // A name matches in any case, so "1 hour" works. An index must match the exact decimal text, so
  // "3" selects index 3 but "03" matches nothing.
  for (std::size_t i = 0; i < TimeFrameNames.size(); ++i)
    if (UpperCase(TimeFrameNames[i]) == UpperCase(Text) || Text == std::to_string(i)) return static_cast<int>(i);
  throw TBadArgument{"unknown time frame " + Text + " (\"5 Min\" ... \"1 Week\" or 0 ... 6)"};
}

int DecimalsOf(const std::string& Text) {
  int Decimals = 0;
  // The text must parse as a whole number between 1 and MaxDecimals.
  if (!TryStrToInt(Text, Decimals) || Decimals < 1 || Decimals > MaxDecimals) throw TBadArgument{"--decimals takes 1 to 5"};
  return Decimals;
}

// The text must parse as a whole number but is returned unchanged, as typed, and its range is not
// checked here.
std::string PipsOf(const std::string& Option, const std::string& Text) {
  int Value = 0;
  if (!TryStrToInt(Text, Value)) throw TBadArgument{Option + " takes a whole number of pips"};
  return Text;
}

// A whole number from Low to High; the message says what the option takes.
int Whole(const std::string& Option, const std::string& Text, int Low, int High, const char* Range) {
  int Value = 0;
  // Text that does not parse and a value outside Low to High both raise the same message, built
  // from Range.
  if (!TryStrToInt(Text, Value) || Value < Low || Value > High) throw TBadArgument{Option + " takes " + Range};
  return Value;
}

int RunsOf(const std::string& Text) { return Whole("--runs", Text, 1, MaxTrainings, "1 to 100 trainings"); }

int BarOf(const std::string& Option, const std::string& Text) {
  // The upper bound is the largest int, so any positive bar number is accepted and 0 is refused.
  return Whole(Option, Text, 1, std::numeric_limits<int>::max(), "a bar number, 1 or more");
}

double SpreadOf(const std::string& Text) {
  double Value = 0;
  // Infinite and NaN values are refused along with negative ones, so only finite numbers of 0 or
  // more pass.
  if (!TryStrToFloat(Text, Value) || !std::isfinite(Value) || Value < 0)
    throw TBadArgument{"--spread takes a number of pips, 0 or more"};
  return Value;
}

std::uint64_t SeedOf(const std::string& Text) {
  std::uint64_t Seed = 0;
  // from_chars refuses a sign, leading blanks and values above the 64-bit range. The End test also
  // refuses trailing text such as "12abc".
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Seed);
  if (Text.empty() || Error != std::errc() || End != Text.data() + Text.size()) throw TBadArgument{"--seed takes a number"};
  return Seed;
}

// A series as the window takes it: ten price fields, none of them empty. A price that is no
// number is the calculator's to refuse, with the window's message.
std::string PricesOf(const std::string& Option, const std::string& Text) {
  // The item count is the number of commas plus one: "1,2" has 2 items, and an empty text counts
  // as 1, reported as "none".
  const auto Items = static_cast<std::size_t>(std::count(Text.begin(), Text.end(), ',')) + 1;
  if (Items != 10) {
    // When the count is wrong and a semicolon, space, tab or pipe appears, the message blames that
    // separator: "1;2;3" gives "not by ';'".
    if (const std::size_t Other = Text.find_first_of("; \t|"); Other != std::string::npos)
      throw TBadArgument{Option + " takes ten prices separated by commas, not by '" + Text.substr(Other, 1) +
                         "' (1.0842,1.0847,...)"};
    throw TBadArgument{Option + " takes ten prices separated by commas, oldest first (" +
                       (Text.empty() ? std::string("none") : std::to_string(Items)) + " given)"};
  }
  std::size_t Start = 0;
  for (int Price = 1; Price <= 10; ++Price) {
    // For the last item no comma is found, so the end of the text is used. An item is empty when
    // the next comma sits at its start. In "1,,3,…" price 2 is empty, and a trailing comma leaves
    // price 10 empty.
    const std::size_t Comma = std::min(Text.find(',', Start), Text.size());
    if (Comma == Start) throw TBadArgument{Option + ": price " + std::to_string(Price) + " of the ten is empty"};
    Start = Comma + 1;
  }
  return Text;
}

std::optional<int> Convert(const TGiven& Given, int (*To)(const std::string&)) {
  // The converter runs only for an option that was given; otherwise the result stays unset.
  return Given.Present() ? std::optional(To(Given.Text)) : std::nullopt;
}

// A file the command reads: standard input is not read.
std::string InputOf(const std::string& Command, const std::string& File) {
  // For scan and watch the message leaves out .SAV files.
  if (File == "-")
    throw TBadArgument{Command + " reads files, not standard input (-): name a CSV, XML or TXT export" +
                       (Command == "scan" || Command == "watch" ? "" : " or a .SAV file")};
  return File;
}

// A value that is itself an option ("--json", "-v"), which an option before it took as its
// value; numbers below zero ("-5", "-.5") are values.
bool IsOptionLike(const std::string& Text) {
  // "-5", "-.5" and "-,5" count as values, and a lone "-" is not option-like because it is one
  // character long.
  return Text.size() > 1 && Text[0] == '-' && !std::isdigit(static_cast<unsigned char>(Text[1])) && Text[1] != '.' &&
         Text[1] != ',';
}

// A command, its options and its help, defined together so that the help lists what the
// parser takes.
struct TCommandDefinition {
  CLI::App* App = nullptr;
  // Filled as options are added, so the help text shows exactly the registered options.
  TCommandHelp Help;
  struct TValueOption {
    TGiven* Given;
    bool NamesFile;  // its value is a file name
  };
  // Every value option of the command, so that CheckValues can look at each one.
  std::vector<TValueOption> Values;

  void Add(const char* Names, TGiven& Given, const char* Value, std::string Text) {
    // CLI11 writes the value into Given.Text. Keeping the Option pointer lets Present ask how many
    // times it was given.
    Given.Option = App->add_option(Names, Given.Text);
    // An option whose value placeholder contains "FILE" names a file, which adds the "./name" hint
    // to its message.
    Values.push_back({&Given, std::string_view(Value).find("FILE") != std::string_view::npos});
    Listed(Names, Value, std::move(Text));
  }
  void AddFlag(const char* Names, bool& Flag, std::string Text) {
    App->add_flag(Names, Flag);
    Listed(Names, "", std::move(Text));
  }
  void Listed(std::string Names, const char* Value, std::string Text) {
    // Adds a space after each comma, so "--output,--csv-file" is listed as "--output, --csv-file";
    // the Comma + 2 step skips the space just added.
    for (std::size_t Comma = Names.find(','); Comma != std::string::npos; Comma = Names.find(',', Comma + 2))
      Names.insert(Comma + 1, " ");
    Help.Options.push_back({std::move(Names), Value, std::move(Text)});
  }
  // No option may have taken another one as its value: "--output --json" is a mistake.
  void CheckValues() const {
    // For example, "--output --json" gives "--output takes a value, not the option --json
    // (./--json names a file of that name)".
    for (const auto& [Given, NamesFile] : Values)
      if (Given->Present() && IsOptionLike(Given->Text))
        throw TBadArgument{Given->Option->get_name() + " takes a value, not the option " + Given->Text +
                           (NamesFile ? " (./" + Given->Text + " names a file of that name)" : "")};
  }
  // Arguments that no option and no parameter took.
  void CheckRemaining() const {
    const std::vector<std::string> Left = App->remaining();
    // Only the first leftover argument is reported.
    if (Left.empty()) return;
    const std::string& First = Left.front();
    if (IsOptionLike(First))
      throw TBadArgument{"unknown option " + First + " of " + Help.Name};
    // A command without positional arguments refuses any leftover; a command with one file refuses
    // a second one.
    if (Help.Arguments.empty()) throw TBadArgument{Help.Name + " takes no argument " + First};
    throw TBadArgument{Help.Name + " takes one file, not " + First + " as well"};
  }
};

// What goes to standard output and where the CSV table goes: --json, --csv and --output.
struct TOutputChoice {
  bool Json = false;
  bool Csv = false;
  TGiven Output;

  void AddTo(TCommandDefinition& Command, std::string Json, std::string Csv, std::string Output) {
    Command.AddFlag("--json", this->Json, std::move(Json));
    Command.AddFlag("--csv", this->Csv, std::move(Csv));
    Command.Add("--output,--csv-file", this->Output, "FILE", std::move(Output));
  }
  // True when the table goes to standard output.
  bool TableOnOutput() const {
    // --output takes precedence over --csv. "--output -" puts the table on standard output, while
    // "--output f.csv --csv" sends it to the file only.
    const bool Table = Output.Present() ? Output.Text == "-" : Csv;
    // The table and JSON cannot share standard output, so asking for both is a usage error.
    if (Table && Json)
      throw TBadArgument{"--json and --csv both print on standard output: write the table to a file with --output FILE"};
    return Table;
  }
  // Csv when the table goes to standard output, otherwise Json if asked, otherwise Text.
  TFormat Format() const { return TableOnOutput() ? TFormat::Csv : Json ? TFormat::Json : TFormat::Text; }
  std::optional<std::string> TableFile() const {
    // A table file exists only when --output names something other than "-".
    return Output.Present() && Output.Text != "-" ? std::optional(Output.Text) : std::nullopt;
  }
};

const char* const STimeFrames = "\"5 Min\", \"15 Min\", \"30 Min\", \"1 Hour\", \"4 Hours\", \"1 Day\", \"1 Week\" or 0 to 6";

// The parser with every command and option; the texts land in the members.
struct TParser {
  CLI::App App{"", SProgram};
  TCommandDefinition Signals, Import, Backtest;
  // Option texts of signals and of import; they stay strings until Command() converts them.
  TGiven Short, Long, File, TimeFrame, Decimals, StopLoss, TakeProfit, Seed, Save, Runs, ImportDecimals;
  std::string ImportFile;
  std::vector<std::string> BacktestFiles;
  // Option texts of backtest, kept apart from those of signals because the two commands check them
  // differently.
  TGiven BtTimeFrame, BtDecimals, BtStopLoss, BtTakeProfit, BtSpread, BtHorizon, BtRuns, BtSeed, BtJobs, BtFrom, BtTo;
  bool Smooth = false;
  // scan and watch take the same options.
  struct TScanOptions {
    TCommandDefinition Command;
    std::vector<std::string> Files;
    TGiven Runs, Seed, Jobs, TimeFrame;
    bool Json = false;
  } Scan, Watch;
  TGiven ScanRecord;
  TOutputChoice SignalsOutput, ImportOutput, BacktestOutput;

  TParser() {
    App.set_help_flag("-h,--help");
    App.set_version_flag("--version", std::string(SProgram) + " " + std::string(ProgramVersion));
    // Exactly one subcommand must be given.
    App.require_subcommand(1, 1);

    Define(Signals, "signals", "", "Teach both networks and print the short-term and long-term signals",
           "Teach both networks and print the short-term and long-term signals, as the window's Calculate "
           "command does.\n"
           "Prices are texts as typed into the window's fields: ten per series, oldest first, separated by "
           "commas. A series left out gives \"no data\" when the other one or a file is given. Stop loss, take "
           "profit and decimals default to the stored options of the time frame (for a .SAV file, the time "
           "frame it holds) and are stored again, as Calculate does; the options given here win over the "
           "file.");
    Signals.Add("--short", Short, "P1,...,P10", "The ten short-term prices");
    Signals.Add("--long", Long, "P1,...,P10", "The ten long-term peaks");
    Signals.Add("--file", File, "FILE", "Load a CSV, XML or TXT export or a .SAV file as the Load command does");
    Signals.Add("--timeframe", TimeFrame, "NAME|INDEX", STimeFrames);
    Signals.Add("--decimals", Decimals, "1-5", "Decimals of the prices");
    Signals.Add("--stop-loss", StopLoss, "PIPS", "Stop loss in pips");
    Signals.Add("--take-profit", TakeProfit, "PIPS", "Take profit in pips");
    Signals.AddFlag("--smooth", Smooth, "Smooth the series with wavelets before teaching");
    Signals.Add("--runs", Runs, "K", "Compute each signal from K trainings and print their consensus");
    Signals.Add("--seed", Seed, "N", "Make teaching and the percentage draw repeatable");
    Signals.Add("--save", Save, "FILE.SAV", "Write the inputs and results to a .SAV file as the Save command does");
    SignalsOutput.AddTo(Signals, "Print the results as one line of JSON (UTF-8)",
                        "Print the results as a CSV table: a header, then one row per series",
                        "Write the CSV table to FILE (- for standard output); the text or JSON still goes "
                        "to standard output");

    Define(Import, "import", "FILE", "Load a file and print its prices and the short-term fields",
           "Load FILE (a CSV, XML or TXT export or a .SAV file) as the Load command does and print the loaded "
           "prices, then the ten short-term field texts.");
    // The import file is a required positional argument.
    Import.App->add_option("FILE", ImportFile)->required();
    Import.Add("--decimals", ImportDecimals, "1-5", "Decimals of the prices written to the fields");
    ImportOutput.AddTo(Import, "Print the prices and the fields as one line of JSON (UTF-8)",
                       "Print the prices and the fields as a CSV table: list, position, text",
                       "Write the CSV table to FILE (- for standard output); the text or JSON still goes "
                        "to standard output");

    Define(Backtest, "backtest", "FILE...", "Score the signals of every bar of a history on the prices after it",
           "Walk through every price of each FILE (an export or a .SAV file): at each bar both signals from the "
           "prices up to it, as Calculate computes them, scored on the prices after it (trades to take profit, "
           "stop loss or the horizon, less the spread) beside the baselines \"last move\" and \"always Buy\", "
           "with a verdict. Prints a summary. Several files are taught together on every core: a table of their "
           "records, or one line of JSON per file; the exit status is 1 when a file gave an error.");
    // The positional FILE collects every file. An empty list is refused later, in BacktestCommand,
    // with its own message.
    Backtest.App->add_option("FILE", BacktestFiles);
    Backtest.Add("--timeframe", BtTimeFrame, "NAME|INDEX", "As for signals");
    Backtest.Add("--decimals", BtDecimals, "1-5", "Decimals of the prices");
    Backtest.Add("--stop-loss", BtStopLoss, "PIPS", "Stop loss in pips");
    Backtest.Add("--take-profit", BtTakeProfit, "PIPS", "Take profit in pips");
    Backtest.Add("--spread", BtSpread, "PIPS", "Pips each trade costs (0)");
    Backtest.Add("--horizon", BtHorizon, "BARS", "Bars a trade stays open at most (50)");
    Backtest.Add("--runs", BtRuns, "K", "Trainings per signal (the stored number)");
    Backtest.Add("--seed", BtSeed, "N", "Make the run repeatable");
    Backtest.Add("--jobs", BtJobs, "N", "Threads to use (0, the default: every core)");
    Backtest.Add("--from", BtFrom, "BAR", "First bar to test, counted from 1");
    Backtest.Add("--to", BtTo, "BAR", "Last bar to test");
    BacktestOutput.AddTo(Backtest, "Print the summary as one line of JSON (UTF-8)",
                         "Print one CSV row per bar instead of the summary",
                         "Write one CSV row per bar to FILE (- for standard output); the summary still goes "
                         "to standard output");

    Define(Scan.Command, "scan", "FILE...", "Compute the signals of many exports at once",
           "Compute both signals of every FILE (CSV, XML or TXT exports) at once, each as \"signals --file\" "
           "computes it, on every core. A file being written is read once it is complete. Prints a table, or "
           "one line of JSON per file; a file's error also goes to standard error, and the exit status is then "
           "1.");
    AddScanOptions(Scan);
    Scan.Command.Add("--record", ScanRecord, "N",
                     "Add each file's record: the same signals scored on its last N bars (taught once per bar's "
                     "prices)");
    Define(Watch.Command, "watch", "FILE...", "Follow exports and print a line whenever a signal changes",
           "Follow every FILE: print each file's signals once at the start and a line whenever a file's signal "
           "changes (or it turns unreadable), until SIGINT or SIGTERM (exit status 0).");
    AddScanOptions(Watch);
  }

  void Define(TCommandDefinition& Command, const char* Name, const char* Arguments, const char* Summary,
              const char* Description) {
    Command.App = App.add_subcommand(Name);
    Command.App->set_help_flag("-h,--help");
    // Unknown arguments go to remaining() instead of raising CLI11's error, so CheckRemaining can
    // report them.
    Command.App->allow_extras();  // told in the system's words by CheckRemaining
    // Options stay empty here and are filled as each option is added.
    Command.Help = {Name, Arguments, Summary, Description, {}};
  }

  static void AddScanOptions(TScanOptions& O) {
    O.Command.App->add_option("FILE", O.Files);
    O.Command.Add("--runs", O.Runs, "K", "Trainings per signal (the stored number)");
    O.Command.Add("--seed", O.Seed, "N", "Compute every file as signals --seed N does");
    O.Command.Add("--jobs", O.Jobs, "N", "Threads to use (0, the default: every core)");
    O.Command.Add("--timeframe", O.TimeFrame, "NAME|INDEX",
                  "Time frame of every file (default: from the file name, EURUSD-M15.csv is \"15 Min\", else "
                  "\"15 Min\")");
    O.Command.AddFlag("--json", O.Json, "Print one line of JSON (UTF-8) per file");
  }

  static TScanArguments ScanArgumentsOf(const TScanOptions& O) {
    const std::string& Name = O.Command.Help.Name;
    if (O.Files.empty()) throw TBadArgument{Name + " takes one or more files"};
    TScanArguments A;
    for (const std::string& F : O.Files) A.Files.push_back(InputOf(Name, F));
    A.Runs = Convert(O.Runs, RunsOf);
    if (O.Seed.Present()) A.Seed = SeedOf(O.Seed.Text);
    // Jobs must lie between 0 and 1024; 0 means every core.
    if (O.Jobs.Present()) A.Jobs = Whole("--jobs", O.Jobs.Text, 0, 1024, "a number of threads, 0 for every core");
    A.TimeFrame = Convert(O.TimeFrame, TimeFrameOf);
    A.Json = O.Json;
    return A;
  }

  // This order is both the order of the program's help and the search order of CommandNamed and
  // Parsed.
  std::vector<const TCommandDefinition*> Commands() const { return {&Signals, &Import, &Backtest, &Scan.Command, &Watch.Command}; }

  const TCommandDefinition* CommandNamed(const std::string& Name) const {
    for (const TCommandDefinition* C : Commands())
      if (C->Help.Name == Name) return C;
    return nullptr;
  }

  const TCommandDefinition* Parsed() const {
    // Returns the subcommand CLI11 parsed. It is null when none was reached, for example when
    // --help is given before any command.
    for (const TCommandDefinition* C : Commands())
      if (C->App->parsed()) return C;
    return nullptr;
  }

  TBacktestArguments BacktestCommand() const {
    if (BacktestFiles.empty()) throw TBadArgument{"backtest takes one or more files"};
    // The per-bar CSV belongs to a single backtest, so --csv or --output with several files is
    // refused.
    if (BacktestFiles.size() > 1 && (BacktestOutput.Csv || BacktestOutput.Output.Present()))
      throw TBadArgument{"--csv and --output write the bars of one backtest: give them one file"};
    TBacktestArguments A;
    for (const std::string& File : BacktestFiles) A.Files.push_back(InputOf("backtest", File));
    A.TimeFrame = Convert(BtTimeFrame, TimeFrameOf);
    A.Decimals = Convert(BtDecimals, DecimalsOf);
    // Unlike signals, which keeps the stop loss as typed, backtest needs a whole number of 1 or
    // more.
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
    A.Json = BacktestOutput.Json;
    // "-" means the CSV goes to standard output; otherwise it holds the file or stays unset.
    // TableOnOutput also refuses --json together with a table on standard output.
    A.Csv = BacktestOutput.TableOnOutput() ? std::optional<std::string>("-") : BacktestOutput.TableFile();
    return A;
  }

  TSignalsArguments SignalsCommand() const {
    TSignalsArguments A;
    if (Short.Present()) A.Short = PricesOf("--short", Short.Text);
    if (Long.Present()) A.Long = PricesOf("--long", Long.Text);
    if (File.Present()) A.File = InputOf("signals --file", File.Text);
    A.TimeFrame = Convert(TimeFrame, TimeFrameOf);
    A.Decimals = Convert(Decimals, DecimalsOf);
    if (StopLoss.Present()) A.StopLoss = PipsOf("--stop-loss", StopLoss.Text);
    if (TakeProfit.Present()) A.TakeProfit = PipsOf("--take-profit", TakeProfit.Text);
    if (Seed.Present()) A.Seed = SeedOf(Seed.Text);
    A.Save = Save.Value();
    A.Runs = Convert(Runs, RunsOf);
    A.Smooth = Smooth;
    A.Format = SignalsOutput.Format();
    A.CsvFile = SignalsOutput.TableFile();
    // This check runs after the conversions, so a malformed --short is reported as itself first.
    if (!A.Short && !A.Long && !A.File) throw TBadArgument{"signals takes prices to compute: --short, --long or --file"};
    return A;
  }

  TCommand Command() const {
    const TCommandDefinition* Command = Parsed();
    // For example, in "signals --save --seed 5", --save takes "--seed" and leaves "5" over.
    // Running CheckRemaining first would report the stray 5 instead of the real mistake.
    Command->CheckValues();  // first: an option taken as a value leaves its own value over
    Command->CheckRemaining();
    if (Command == &Backtest) return BacktestCommand();
    if (Command == &Scan.Command) {
      TScanArguments A = ScanArgumentsOf(Scan);
      if (ScanRecord.Present())
        A.Record = Whole("--record", ScanRecord.Text, 1, std::numeric_limits<int>::max(), "a number of bars, 1 or more");
      return A;
    }
    if (Command == &Watch.Command) return TWatchArguments{ScanArgumentsOf(Watch)};
    if (Command == &Import)
      return TImportArguments{InputOf("import", ImportFile), Convert(ImportDecimals, DecimalsOf), ImportOutput.Format(),
                              ImportOutput.TableFile()};
    // The only command left is signals.
    return SignalsCommand();
  }

  std::string ProgramHelpText() const {
    std::vector<TCommandHelp> Help;
    for (const TCommandDefinition* C : Commands()) Help.push_back(C->Help);
    return ProgramHelp(
        "Buy, Sell and No trade signals from short price series, with stop-loss and take-profit levels: the "
        "calculations of the desktop program quorvane, for scripts.",
        Help,
        "Exit status: 0 success, 1 error (its message on standard error, after \"quorvane-cli:\"), 2 usage "
        "error.\n"
        "Options are stored in $XDG_CONFIG_HOME/quorvane/SYS (~/.config/quorvane/SYS); QUORVANE_OPTIONS=FILE "
        "names another file.");
  }
};

// "help", "help COMMAND".
TParsed HelpCommand(const TParser& Parser, int argc, const char* const* argv) {
  // argc of 2 is "quorvane-cli help" alone.
  if (argc == 2) return TInformation{Parser.ProgramHelpText()};
  // argv[3] is the first word after the command's name.
  if (argc > 3) return TUsageError{"help takes one command, not " + std::string(argv[3]) + " as well"};
  const TCommandDefinition* Command = Parser.CommandNamed(argv[2]);
  if (Command == nullptr) return TUsageError{"unknown command " + std::string(argv[2]) + " (" + SCommands + ")"};
  return TInformation{CommandHelp(Command->Help)};
}

}  // namespace

TParsed ParseCommandLine(int argc, const char* const* argv) {
  TParser Parser;
  if (argc < 2) return TUsageError{std::string("a command is required: ") + SCommands};
  // The first word is a command, or one of the program's own options.
  const std::string First = argv[1];
  if (First == "help") return HelpCommand(Parser, argc, argv);
  // The only options the program takes itself are -h, --help and --version. -v and -V get a
  // pointer to --version.
  if (First.starts_with('-') && First != "-h" && First != "--help" && First != "--version")
    return TUsageError{"unknown option " + First + (First == "-v" || First == "-V" ? " (--version prints the version)" : "")};
  // An unknown command word is refused before CLI11 sees it, so the message can list the commands.
  if (!First.starts_with('-') && Parser.CommandNamed(First) == nullptr)
    return TUsageError{"unknown command " + First + " (" + SCommands + ")"};
  // The usage error names the command that was parsed, so the caller can point at "help COMMAND".
  // The name is empty when no command was reached.
  const auto Usage = [&Parser](std::string Text) {
    const TCommandDefinition* Command = Parser.Parsed();
    return TUsageError{std::move(Text), Command ? Command->Help.Name : std::string()};
  };
  try {
    Parser.App.parse(argc, argv);
    // Conversions run inside the try, so their TBadArgument becomes a usage error like CLI11's own
    // errors.
    return Parser.Command();
  } catch (const CLI::CallForHelp&) {
    // Help of the program lists every command with its options; help of a command, its own.
    if (const TCommandDefinition* Command = Parser.Parsed()) return TInformation{CommandHelp(Command->Help)};
    return TInformation{Parser.ProgramHelpText()};
  } catch (const CLI::CallForVersion& Version) {
    // CLI11 carries the version text as the exception's message.
    return TInformation{std::string(Version.what()) + "\n"};
  } catch (const CLI::ArgumentMismatch& Error) {
    // "--short: 1 required TEXT missing": the option given last without its value.
    const std::string What = Error.what();
    const std::size_t Colon = What.find(':');
    // "--short: 1 required TEXT missing" becomes "--short takes a value". A message without a
    // leading option name is passed on as it is.
    return Usage(What.starts_with('-') && Colon != std::string::npos ? What.substr(0, Colon) + " takes a value" : What);
  } catch (const CLI::ParseError& Error) {
    return Usage(Error.what());
  } catch (const TBadArgument& Error) {
    return Usage(Error.Text);
  }
}

// Builds a fresh parser only to read its help.
std::string HelpText() { return TParser().ProgramHelpText(); }

std::string CommandHelpText(const std::string& Command) {
  const TParser Parser;
  const TCommandDefinition* Definition = Parser.CommandNamed(Command);
  // An unknown command name gives an empty string.
  return Definition ? CommandHelp(Definition->Help) : std::string();
}

}  // namespace qv::cli
