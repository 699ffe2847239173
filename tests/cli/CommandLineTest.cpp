/*
 * Tests ParseCommandLine, which turns argc and argv into a TParsed. A TParsed holds a TCommand
 * (one argument struct per command), a TUsageError with its text and the command whose help
 * applies, or a TInformation text for help and version. Parse adds a program name in front of the
 * given arguments. As<T> unwraps the command a test expects, and reports a failure with a default
 * T otherwise, so one bad row does not stop the rest. The last tests check the help pages and the
 * Wrapped helper behind them.
 */
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "app/Version.h"
#include "cli/HelpLayout.h"

namespace qv::cli {
namespace {

TParsed Parse(std::initializer_list<const char*> Arguments) {
  // argv[0] is a program name, as in a real argv, so the tested arguments start at index 1.
  std::vector<const char*> Argv{"quorvane-cli"};
  Argv.insert(Argv.end(), Arguments);
  return ParseCommandLine(static_cast<int>(Argv.size()), Argv.data());
}

template <class T>
T As(const TParsed& Parsed) {
  // A usage error is reported with its text, so a failing row shows why the parser refused it.
  if (const auto* Error = std::get_if<TUsageError>(&Parsed)) ADD_FAILURE() << "usage error: " << Error->Text;
  if (const auto* Command = std::get_if<TCommand>(&Parsed))
    if (const auto* Arguments = std::get_if<T>(Command)) return *Arguments;
  ADD_FAILURE() << "not the command expected";
  // After a failure a value-initialized T is returned, so the caller's checks still run and fail
  // on it.
  return {};
}

// Exactly ten prices, the count --short and --long require.
const char* const Ten = "1.0842,1.0847,1.0839,1.0851,1.0858,1.0855,1.0862,1.0869,1.0866,1.0874";

TEST(CommandLine, SignalsTakesEveryOptionAsTheReadmeShowsIt) {
  // This covers both "--long=value" and "--long value", values that start with '-', a time frame
  // given by name ("4 hours" becomes 4), a stop-loss kept as typed text, and the largest 64-bit
  // seed.
  const auto A = As<TSignalsArguments>(Parse({"signals", "--short", Ten, "--long=-37.63,-35.2,-36,-36.5,-37,-38,-39,-38.5,-37.9,-37",
                                              "--file", "a.csv", "--timeframe", "4 hours", "--decimals", "2", "--stop-loss",
                                              "0x1E", "--take-profit", "-5", "--smooth", "--seed", "18446744073709551615",
                                              "--save", "out.SAV", "--runs", "5", "--json"}));
  EXPECT_EQ(A.Short, Ten);
  EXPECT_EQ(A.Long, "-37.63,-35.2,-36,-36.5,-37,-38,-39,-38.5,-37.9,-37") << "prices below zero are values";
  EXPECT_EQ(A.File, "a.csv");
  EXPECT_EQ(A.TimeFrame, 4);
  EXPECT_EQ(A.Decimals, 2);
  EXPECT_EQ(A.StopLoss, "0x1E");  // typed into the field as given, read there as the window reads it
  EXPECT_EQ(A.TakeProfit, "-5");
  EXPECT_EQ(A.Seed, 18446744073709551615u);
  EXPECT_EQ(A.Save, "out.SAV");
  EXPECT_EQ(A.Runs, 5);
  EXPECT_TRUE(A.Smooth);
  EXPECT_EQ(A.Format, TFormat::Json);
  EXPECT_FALSE(A.CsvFile);

  // One series left out where the other is given keeps the system's "no data" for it.
  const auto Plain = As<TSignalsArguments>(Parse({"signals", "--long", Ten}));
  // Options left out stay empty, not zero, so the system's own settings apply to them.
  EXPECT_FALSE(Plain.Short || Plain.File || Plain.TimeFrame || Plain.Decimals || Plain.StopLoss || Plain.TakeProfit ||
               Plain.Seed || Plain.Save || Plain.Runs || Plain.CsvFile);
  EXPECT_FALSE(Plain.Smooth);
  EXPECT_EQ(Plain.Format, TFormat::Text);
  // A time frame may also be given as its number.
  EXPECT_EQ(As<TSignalsArguments>(Parse({"signals", "--file", "x.SAV", "--timeframe", "6"})).TimeFrame, 6);
}

TEST(CommandLine, CsvMeansATableOnStandardOutputOrInTheFileOfOutput) {
  struct Case {
    std::vector<const char*> Options;
    TFormat Format;            // what standard output gets
    const char* File;          // where the table goes besides, or null
  };
  // "-" as the output means the table goes to standard output, the same as --csv. A file name as
  // the output leaves standard output to the chosen format, and "./--json" counts as a file name,
  // not an option.
  const Case Cases[] = {
      {{"--csv"}, TFormat::Csv, nullptr},
      {{"--output", "-"}, TFormat::Csv, nullptr},
      {{"--csv", "--output", "-"}, TFormat::Csv, nullptr},
      {{"--output", "t.csv"}, TFormat::Text, "t.csv"},
      {{"--csv", "--csv-file", "t.csv"}, TFormat::Text, "t.csv"},
      {{"--json", "--output=t.csv"}, TFormat::Json, "t.csv"},
      {{"--output", "./--json"}, TFormat::Text, "./--json"},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Options.back());
    // The same options are parsed for signals, import and backtest, and each must put the table in
    // the same place.
    std::vector<const char*> Argv{"quorvane-cli", "signals", "--short", Ten};
    Argv.insert(Argv.end(), Row.Options.begin(), Row.Options.end());
    const auto S = As<TSignalsArguments>(ParseCommandLine(static_cast<int>(Argv.size()), Argv.data()));
    EXPECT_EQ(S.Format, Row.Format);
    EXPECT_EQ(S.CsvFile, Row.File ? std::optional<std::string>(Row.File) : std::nullopt);
    Argv = {"quorvane-cli", "import", "prices.csv"};
    Argv.insert(Argv.end(), Row.Options.begin(), Row.Options.end());
    const auto I = As<TImportArguments>(ParseCommandLine(static_cast<int>(Argv.size()), Argv.data()));
    EXPECT_EQ(I.Format, Row.Format);
    EXPECT_EQ(I.CsvFile, S.CsvFile);
    // The backtest's table is its rows per bar: "-" stands for standard output.
    Argv = {"quorvane-cli", "backtest", "h.csv"};
    Argv.insert(Argv.end(), Row.Options.begin(), Row.Options.end());
    const auto B = As<TBacktestArguments>(ParseCommandLine(static_cast<int>(Argv.size()), Argv.data()));
    // The backtest keeps one field for its table: the file name, or "-" when the table goes to
    // standard output.
    EXPECT_EQ(B.Csv, Row.File ? std::optional<std::string>(Row.File) : std::optional<std::string>("-"));
    EXPECT_EQ(B.Json, Row.Format == TFormat::Json);
  }
  // Without --csv or an output, the backtest writes no table.
  EXPECT_FALSE(As<TBacktestArguments>(Parse({"backtest", "h.csv", "--json"})).Csv);
}

TEST(CommandLine, ImportTakesAFileAndItsOptions) {
  const auto A = As<TImportArguments>(Parse({"import", "prices.csv", "--decimals", "5", "--csv"}));
  EXPECT_EQ(A.File, "prices.csv");
  EXPECT_EQ(A.Decimals, 5);
  EXPECT_EQ(A.Format, TFormat::Csv);
  EXPECT_FALSE(As<TImportArguments>(Parse({"import", "x.SAV"})).Decimals);
}

TEST(CommandLine, BacktestTakesFilesAndTheirOptions) {
  // "1 day" is time frame 5. --jobs 0 is accepted, and "--csv-file" works as another name for
  // --output.
  const auto A = As<TBacktestArguments>(Parse({"backtest", "h.csv", "--timeframe", "1 day", "--decimals", "4",
                                               "--stop-loss", "30", "--take-profit", "2", "--spread", "1.5",
                                               "--horizon", "20", "--runs", "3", "--seed", "7", "--jobs", "0",
                                               "--from", "50", "--to", "55", "--json", "--csv-file", "bars.csv"}));
  EXPECT_EQ(A.Files, std::vector<std::string>{"h.csv"});
  EXPECT_EQ(A.TimeFrame, 5);
  EXPECT_EQ(A.Decimals, 4);
  EXPECT_EQ(A.StopLoss, 30);
  EXPECT_EQ(A.TakeProfit, 2);
  EXPECT_EQ(A.Spread, 1.5);
  EXPECT_EQ(A.Horizon, 20);
  EXPECT_EQ(A.Runs, 3);
  EXPECT_EQ(A.Seed, 7u);
  EXPECT_EQ(A.Jobs, 0);
  EXPECT_EQ(A.From, 50);
  EXPECT_EQ(A.To, 55);
  EXPECT_TRUE(A.Json);
  EXPECT_EQ(A.Csv, "bars.csv");

  // Defaults when nothing is given: no spread, a horizon of 50 bars, and From 0, which no typed
  // --from may be.
  const auto Plain = As<TBacktestArguments>(Parse({"backtest", "h.SAV"}));
  EXPECT_FALSE(Plain.TimeFrame || Plain.Decimals || Plain.StopLoss || Plain.TakeProfit || Plain.Runs || Plain.Seed ||
               Plain.Csv);
  EXPECT_EQ(Plain.Spread, 0);
  EXPECT_EQ(Plain.Horizon, 50);
  EXPECT_EQ(Plain.From, 0);
  EXPECT_FALSE(Plain.Json);
  EXPECT_EQ(As<TBacktestArguments>(Parse({"backtest", "a.csv", "b.txt", "c.xml", "--json"})).Files,
            (std::vector<std::string>{"a.csv", "b.txt", "c.xml"}));
}

TEST(CommandLine, ScanAndWatchTakeFilesAndTheSameOptions) {
  const auto A = As<TScanArguments>(Parse({"scan", "a.csv", "b.xml", "--runs", "5", "--seed", "7", "--jobs", "2",
                                           "--timeframe", "1 Hour", "--json"}));
  EXPECT_EQ(A.Files, (std::vector<std::string>{"a.csv", "b.xml"}));
  EXPECT_EQ(A.Runs, 5);
  EXPECT_EQ(A.Seed, 7u);
  EXPECT_EQ(A.Jobs, 2);
  // Time frame names are matched without regard to case: "1 Hour" is 3.
  EXPECT_EQ(A.TimeFrame, 3);
  EXPECT_TRUE(A.Json);
  EXPECT_FALSE(A.Record);
  EXPECT_EQ(As<TScanArguments>(Parse({"scan", "a.csv", "--record", "150"})).Record, 150);
  const auto W = As<TWatchArguments>(Parse({"watch", "c.txt"}));
  EXPECT_EQ(W.Files, std::vector<std::string>{"c.txt"});
  EXPECT_FALSE(W.Runs || W.Seed || W.TimeFrame || W.Json);
  // Watch leaves Jobs at 0 when --jobs is not given.
  EXPECT_EQ(W.Jobs, 0);
}

TEST(CommandLine, ArgumentsThatFormNoCommandAreUsageErrors) {
  struct Case {
    std::vector<const char*> Arguments;
    const char* Says;     // a part of the message
    const char* Command;  // the command whose help the message points to
  };
  // Each row gives the arguments, a part of the message, and the command whose help it points to.
  // That command is "" for errors found before any command is known.
  const Case Cases[] = {
      {{}, "a command is required: signals, import, backtest, scan or watch", ""},
      {{"frobnicate"}, "unknown command frobnicate", ""},
      {{"--frobnicate"}, "unknown option --frobnicate", ""},
      {{"-v"}, "unknown option -v (--version prints the version)", ""},
      {{"-V"}, "unknown option -V", ""},
      {{"--json", "signals"}, "unknown option --json", ""},
      {{"help", "frobnicate"}, "unknown command frobnicate", ""},
      {{"help", "signals", "import"}, "help takes one command, not import as well", ""},
      // A series the window would not calculate, and no series at all.
      {{"signals"}, "signals takes prices to compute: --short, --long or --file", "signals"},
      {{"signals", "--seed", "1"}, "signals takes prices to compute", "signals"},
      {{"signals", "--short", "1.08,1.09"}, "--short takes ten prices separated by commas, oldest first (2 given)", "signals"},
      {{"signals", "--short", "1,2,3,4,5,6,7,8,9,10,11"}, "--short takes ten prices separated by commas, oldest first (11 given)", "signals"},
      {{"signals", "--long", ",,,,,,,,,,"}, "--long takes ten prices separated by commas, oldest first (11 given)", "signals"},
      {{"signals", "--short", ""}, "--short takes ten prices separated by commas, oldest first (none given)", "signals"},
      {{"signals", "--short", "1.0842;1.0847;1.0839;1.0851;1.0858;1.0855;1.0862;1.0869;1.0866;1.0874"},
       "--short takes ten prices separated by commas, not by ';'", "signals"},
      {{"signals", "--long", "1.0842 1.0847 1.0839"}, "--long takes ten prices separated by commas, not by ' '", "signals"},
      {{"signals", "--long", "1,2,,4,5,6,7,8,9,10"}, "--long: price 3 of the ten is empty", "signals"},
      {{"signals", "--short", "1,2,3,4,5,6,7,8,9,"}, "--short: price 10 of the ten is empty", "signals"},
      // Values of the options.
      {{"signals", "--long", Ten, "--stop-loss", "1.5"}, "--stop-loss takes a whole number of pips", "signals"},
      {{"signals", "--long", Ten, "--take-profit", "x"}, "--take-profit takes a whole number of pips", "signals"},
      {{"signals", "--long", Ten, "--decimals", "6"}, "--decimals takes 1 to 5", "signals"},
      {{"signals", "--long", Ten, "--decimals", "0"}, "--decimals takes 1 to 5", "signals"},
      {{"signals", "--long", Ten, "--timeframe", "2 Hours"}, "unknown time frame 2 Hours", "signals"},
      {{"signals", "--long", Ten, "--timeframe", "7"}, "unknown time frame 7", "signals"},
      {{"signals", "--long", Ten, "--seed", "-1"}, "--seed takes a number", "signals"},
      {{"signals", "--long", Ten, "--seed", "18446744073709551616"}, "--seed takes a number", "signals"},
      {{"signals", "--long", Ten, "--runs", "0"}, "--runs takes 1 to 100 trainings", "signals"},
      {{"signals", "--long", Ten, "--runs", "101"}, "--runs takes 1 to 100 trainings", "signals"},
      {{"signals", "--short"}, "--short takes a value", "signals"},
      // No option takes another option as its value.
      {{"signals", "--short", Ten, "--save", "--json"}, "--save takes a value, not the option --json (./--json", "signals"},
      {{"signals", "--short", Ten, "--seed", "--json"}, "--seed takes a value, not the option --json", "signals"},
      {{"signals", "--short", "--long", Ten}, "--short takes a value, not the option --long", "signals"},
      {{"signals", "--short", Ten, "--output", "-v"}, "--output takes a value, not the option -v", "signals"},
      {{"backtest", "a.csv", "--output", "--json"}, "--output takes a value, not the option --json", "backtest"},
      {{"backtest", "a.csv", "--csv-file", "--from", "3"}, "--output takes a value, not the option --from", "backtest"},
      // Standard output holds one thing.
      {{"signals", "--short", Ten, "--json", "--csv"}, "--json and --csv both print on standard output", "signals"},
      {{"import", "a.csv", "--json", "--output", "-"}, "--json and --csv both print on standard output", "import"},
      {{"backtest", "a.csv", "--csv", "--json"}, "--json and --csv both print on standard output", "backtest"},
      // Files read: not standard input, one where one is taken.
      {{"import", "-"}, "import reads files, not standard input (-): name a CSV, XML or TXT export or a .SAV file", "import"},
      {{"signals", "--file", "-"}, "signals --file reads files, not standard input (-)", "signals"},
      {{"backtest", "-"}, "backtest reads files, not standard input (-)", "backtest"},
      {{"scan", "a.csv", "-"}, "scan reads files, not standard input (-): name a CSV, XML or TXT export", "scan"},
      {{"import"}, "FILE", "import"},
      {{"import", "a.csv", "b.csv"}, "import takes one file, not b.csv as well", "import"},
      {{"import", "a.csv", "--short", "1"}, "unknown option --short of import", "import"},
      {{"signals", "--long", Ten, "extra"}, "signals takes no argument extra", "signals"},
      {{"signals", "--long", Ten, "--frobnicate"}, "unknown option --frobnicate of signals", "signals"},
      {{"backtest"}, "backtest takes one or more files", "backtest"},
      {{"backtest", "a.csv", "b.csv", "--csv-file", "o.csv"}, "--csv and --output write the bars of one backtest: give them one file", "backtest"},
      {{"backtest", "a.csv", "b.csv", "--csv"}, "--csv and --output write the bars of one backtest", "backtest"},
      {{"backtest", "a.csv", "--stop-loss", "0"}, "--stop-loss takes a whole number of pips, 1 or more", "backtest"},
      {{"backtest", "a.csv", "--take-profit", "-2"}, "--take-profit takes a whole number of pips, 1 or more", "backtest"},
      {{"backtest", "a.csv", "-", "b.csv"}, "backtest reads files, not standard input (-)", "backtest"},
      {{"backtest", "a.csv", "--horizon", "0"}, "--horizon takes a whole number of bars, 1 or more", "backtest"},
      {{"backtest", "a.csv", "--spread", "-1"}, "--spread takes a number of pips, 0 or more", "backtest"},
      {{"backtest", "a.csv", "--spread", "inf"}, "--spread takes a number of pips, 0 or more", "backtest"},
      {{"backtest", "a.csv", "--jobs", "1025"}, "--jobs takes a number of threads, 0 for every core", "backtest"},
      {{"backtest", "a.csv", "--from", "0"}, "--from takes a bar number, 1 or more", "backtest"},
      {{"backtest", "a.csv", "--stop-loss", "1.5"}, "--stop-loss takes a whole number of pips", "backtest"},
      {{"backtest", "a.csv", "--smooth"}, "unknown option --smooth of backtest", "backtest"},
      {{"scan"}, "scan takes one or more files", "scan"},
      {{"scan", "a.csv", "--record", "0"}, "--record takes a number of bars, 1 or more", "scan"},
      {{"watch", "a.csv", "--record", "10"}, "unknown option --record of watch", "watch"},
      {{"watch", "--json"}, "watch takes one or more files", "watch"},
      {{"scan", "a.csv", "--runs", "0"}, "--runs takes 1 to 100 trainings", "scan"},
      {{"watch", "a.csv", "--jobs", "-1"}, "--jobs takes a number of threads", "watch"},
      {{"scan", "a.csv", "--timeframe", "H1"}, "unknown time frame H1", "scan"},
      {{"watch", "a.csv", "--csv"}, "unknown option --csv of watch", "watch"},
  };
  // The message only has to contain Says, so one row can check the beginning of a longer text.
  for (const Case& Row : Cases) {
    std::vector<const char*> Argv{"quorvane-cli"};
    Argv.insert(Argv.end(), Row.Arguments.begin(), Row.Arguments.end());
    SCOPED_TRACE(Row.Says);
    const TParsed Parsed = ParseCommandLine(static_cast<int>(Argv.size()), Argv.data());
    const auto* Error = std::get_if<TUsageError>(&Parsed);
    ASSERT_NE(Error, nullptr);
    EXPECT_NE(Error->Text.find(Row.Says), std::string::npos) << Error->Text;
    // The command named decides which help the error points to.
    EXPECT_EQ(Error->Command, Row.Command);
  }
}

TEST(CommandLine, HelpAndVersionAreTextsToPrint) {
  const auto Text = [](const TParsed& Parsed) {
    const auto* Information = std::get_if<TInformation>(&Parsed);
    // Anything that is not an information text turns into a marker string, so the comparisons
    // below fail visibly.
    return Information ? Information->Text : std::string("(not a text)");
  };
  EXPECT_EQ(Text(Parse({"--version"})), "quorvane-cli " + std::string(ProgramVersion) + "\n");
  const std::string Help = Text(Parse({"--help"}));
  EXPECT_EQ(Help, HelpText());
  EXPECT_EQ(Text(Parse({"-h"})), Help);
  EXPECT_EQ(Text(Parse({"help"})), Help);
  // Each part must appear somewhere in the general help.
  for (const char* Part : {"signals", "import", "backtest", "--horizon", "--runs", "--short", "--timeframe", "--stop-loss",
                           "--save", "--csv", "--output, --csv-file FILE", "--json", "--version", "help [COMMAND]",
                           "Exit status: 0 success, 1 error", "QUORVANE_OPTIONS"})
    EXPECT_NE(Help.find(Part), std::string::npos) << Part;

  // "import --help", "help import" and "import -h" all print the same page as
  // CommandHelpText("import"), and that page lacks the other commands' options.
  const std::string Import = Text(Parse({"import", "--help"}));
  EXPECT_EQ(Import, Text(Parse({"help", "import"})));
  EXPECT_EQ(Import, CommandHelpText("import"));
  EXPECT_EQ(Text(Parse({"import", "-h"})), Import);
  EXPECT_NE(Import.find("--decimals"), std::string::npos) << Import;
  EXPECT_EQ(Import.find("--short"), std::string::npos) << "the help of one command shows its own options";
  // An unknown command has no help page, only an empty text.
  EXPECT_EQ(CommandHelpText("frobnicate"), "");

  // Every help starts with its usage line and fits a terminal of 80 columns.
  for (const std::string& Page : {Help, CommandHelpText("signals"), Import, CommandHelpText("backtest"),
                                  CommandHelpText("scan"), CommandHelpText("watch")}) {
    ASSERT_FALSE(Page.empty());
    EXPECT_TRUE(Page.starts_with("Usage: quorvane-cli ")) << Page.substr(0, 80);
    std::size_t Start = 0;
    // Start moves past each newline, and every line, the newline not included, must fit in 80
    // columns.
    for (std::size_t End = Page.find('\n'); End != std::string::npos; Start = End + 1, End = Page.find('\n', Start))
      EXPECT_LE(End - Start, 80u) << Page.substr(Start, End - Start);
    // Start equal to the size means the page ends with a newline and no text follows it.
    EXPECT_EQ(Start, Page.size()) << "the last line ends";
  }
}

TEST(CommandLine, HelpTextsWrapAtBlanksAndKeepQuotedNamesWhole) {
  // As the first case shows, the second and third arguments indent the first and the later lines,
  // and the fourth is the width. "  one two" would be 9 columns, over the width of 8.
  EXPECT_EQ(Wrapped("one two three", 2, 4, 8), "  one\n    two\n    three\n");
  EXPECT_EQ(Wrapped("a \"1 Hour\" b", 0, 0, 6), "a\n\"1 Hour\"\nb\n") << "a quoted name stays on one line";
  // A word longer than the width is not split: it stands alone on its line.
  EXPECT_EQ(Wrapped("averyveryverylongword x", 0, 0, 8), "averyveryverylongword\nx\n");
}

}  // namespace
}  // namespace qv::cli
