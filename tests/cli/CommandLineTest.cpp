#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "app/Version.h"

namespace qv::cli {
namespace {

TParsed Parse(std::initializer_list<const char*> Arguments) {
  std::vector<const char*> Argv{"quorvane-cli"};
  Argv.insert(Argv.end(), Arguments);
  return ParseCommandLine(static_cast<int>(Argv.size()), Argv.data());
}

template <class T>
T As(const TParsed& Parsed) {
  if (const auto* Error = std::get_if<TUsageError>(&Parsed)) ADD_FAILURE() << "usage error: " << Error->Text;
  if (const auto* Command = std::get_if<TCommand>(&Parsed))
    if (const auto* Arguments = std::get_if<T>(Command)) return *Arguments;
  ADD_FAILURE() << "not the command expected";
  return {};
}

TEST(CommandLine, SignalsTakesEveryOptionAsTheReadmeShowsIt) {
  const auto A = As<TSignalsArguments>(Parse({"signals", "--short", "1.1,,1.3", "--long=-37.63,-35.2", "--file",
                                              "a.csv", "--timeframe", "4 hours", "--decimals", "2", "--stop-loss",
                                              "0x1E", "--take-profit", "-5", "--smooth", "--seed", "18446744073709551615",
                                              "--save", "out.SAV", "--runs", "5", "--json"}));
  EXPECT_EQ(A.Short, "1.1,,1.3");
  EXPECT_EQ(A.Long, "-37.63,-35.2");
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

  const auto Plain = As<TSignalsArguments>(Parse({"signals"}));
  EXPECT_FALSE(Plain.Short || Plain.Long || Plain.File || Plain.TimeFrame || Plain.Decimals || Plain.StopLoss ||
               Plain.TakeProfit || Plain.Seed || Plain.Save || Plain.Runs);
  EXPECT_FALSE(Plain.Smooth);
  EXPECT_EQ(Plain.Format, TFormat::Text);
  EXPECT_EQ(As<TSignalsArguments>(Parse({"signals", "--short", ""})).Short, "") << "one empty price field";
  EXPECT_EQ(As<TSignalsArguments>(Parse({"signals", "--timeframe", "6"})).TimeFrame, 6);
  EXPECT_EQ(As<TSignalsArguments>(Parse({"signals", "--csv"})).Format, TFormat::Csv);
}

TEST(CommandLine, ImportTakesAFileAndItsOptions) {
  const auto A = As<TImportArguments>(Parse({"import", "prices.csv", "--decimals", "5", "--csv"}));
  EXPECT_EQ(A.File, "prices.csv");
  EXPECT_EQ(A.Decimals, 5);
  EXPECT_EQ(A.Format, TFormat::Csv);
  EXPECT_FALSE(As<TImportArguments>(Parse({"import", "x.SAV"})).Decimals);
}

TEST(CommandLine, BacktestTakesFilesAndTheirOptions) {
  const auto A = As<TBacktestArguments>(Parse({"backtest", "h.csv", "--timeframe", "1 day", "--decimals", "4",
                                               "--stop-loss", "30", "--take-profit", "2", "--spread", "1.5",
                                               "--horizon", "20", "--runs", "3", "--seed", "7", "--jobs", "0",
                                               "--from", "50", "--to", "55", "--json", "--csv", "bars.csv"}));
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
  EXPECT_EQ(A.Csv, "bars.csv") << "--csv of a backtest names the file of its rows";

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
  EXPECT_EQ(A.TimeFrame, 3);
  EXPECT_TRUE(A.Json);
  EXPECT_FALSE(A.Record);
  EXPECT_EQ(As<TScanArguments>(Parse({"scan", "a.csv", "--record", "150"})).Record, 150);
  const auto W = As<TWatchArguments>(Parse({"watch", "c.txt"}));
  EXPECT_EQ(W.Files, std::vector<std::string>{"c.txt"});
  EXPECT_FALSE(W.Runs || W.Seed || W.TimeFrame || W.Json);
  EXPECT_EQ(W.Jobs, 0);
}

TEST(CommandLine, ArgumentsThatFormNoCommandAreUsageErrors) {
  struct Case {
    std::vector<const char*> Arguments;
    const char* Says;  // a part of the message
  };
  const Case Cases[] = {
      {{}, "subcommand"},
      {{"frobnicate"}, "frobnicate"},
      {{"signals", "--stop-loss", "1.5"}, "--stop-loss takes a whole number of pips"},
      {{"signals", "--take-profit", "x"}, "--take-profit takes a whole number of pips"},
      {{"signals", "--decimals", "6"}, "--decimals takes 1 to 5"},
      {{"signals", "--decimals", "0"}, "--decimals takes 1 to 5"},
      {{"signals", "--timeframe", "2 Hours"}, "unknown time frame 2 Hours"},
      {{"signals", "--timeframe", "7"}, "unknown time frame 7"},
      {{"signals", "--seed", "-1"}, "--seed takes a number"},
      {{"signals", "--seed", "18446744073709551616"}, "--seed takes a number"},
      {{"signals", "--short", "1,2,3,4,5,6,7,8,9,10,11"}, "--short takes at most 10 prices"},
      {{"signals", "--long", ",,,,,,,,,,"}, "--long takes at most 10 prices"},
      {{"signals", "--short"}, "--short"},
      {{"signals", "--json", "--csv"}, "--csv"},
      {{"signals", "extra"}, "extra"},
      {{"signals", "--frobnicate"}, "--frobnicate"},
      {{"import"}, "FILE"},
      {{"import", "a.csv", "b.csv"}, "b.csv"},
      {{"import", "a.csv", "--short", "1"}, "--short"},
      {{"signals", "--runs", "0"}, "--runs takes 1 to 100 trainings"},
      {{"signals", "--runs", "101"}, "--runs takes 1 to 100 trainings"},
      {{"backtest"}, "backtest takes one or more files"},
      {{"backtest", "a.csv", "b.csv", "--csv", "o.csv"}, "--csv writes the bars of one backtest: give it one file"},
      {{"backtest", "a.csv", "--stop-loss", "0"}, "--stop-loss takes a whole number of pips, 1 or more"},
      {{"backtest", "a.csv", "--take-profit", "-2"}, "--take-profit takes a whole number of pips, 1 or more"},
      {{"backtest", "a.csv", "--horizon", "0"}, "--horizon takes a whole number of bars, 1 or more"},
      {{"backtest", "a.csv", "--spread", "-1"}, "--spread takes a number of pips, 0 or more"},
      {{"backtest", "a.csv", "--spread", "inf"}, "--spread takes a number of pips, 0 or more"},
      {{"backtest", "a.csv", "--jobs", "1025"}, "--jobs takes a number of threads, 0 for every core"},
      {{"backtest", "a.csv", "--from", "0"}, "--from takes a bar number, 1 or more"},
      {{"backtest", "a.csv", "--stop-loss", "1.5"}, "--stop-loss takes a whole number of pips"},
      {{"backtest", "a.csv", "--csv"}, "--csv"},
      {{"backtest", "a.csv", "--smooth"}, "--smooth"},
      {{"scan"}, "scan takes one or more files"},
      {{"scan", "a.csv", "--record", "0"}, "--record takes a number of bars, 1 or more"},
      {{"watch", "a.csv", "--record", "10"}, "--record"},
      {{"watch", "--json"}, "watch takes one or more files"},
      {{"scan", "a.csv", "--runs", "0"}, "--runs takes 1 to 100 trainings"},
      {{"watch", "a.csv", "--jobs", "-1"}, "--jobs takes a number of threads"},
      {{"scan", "a.csv", "--timeframe", "H1"}, "unknown time frame H1"},
      {{"watch", "a.csv", "--csv"}, "--csv"},
  };
  for (const Case& Row : Cases) {
    std::vector<const char*> Argv{"quorvane-cli"};
    Argv.insert(Argv.end(), Row.Arguments.begin(), Row.Arguments.end());
    SCOPED_TRACE(Row.Says);
    const TParsed Parsed = ParseCommandLine(static_cast<int>(Argv.size()), Argv.data());
    const auto* Error = std::get_if<TUsageError>(&Parsed);
    ASSERT_NE(Error, nullptr);
    EXPECT_NE(Error->Text.find(Row.Says), std::string::npos) << Error->Text;
  }
}

TEST(CommandLine, HelpAndVersionAreTextsToPrint) {
  const auto Text = [](const TParsed& Parsed) {
    const auto* Information = std::get_if<TInformation>(&Parsed);
    return Information ? Information->Text : std::string("(not a text)");
  };
  EXPECT_EQ(Text(Parse({"--version"})), "quorvane-cli " + std::string(ProgramVersion) + "\n");
  const std::string Help = Text(Parse({"--help"}));
  EXPECT_EQ(Help, HelpText());
  for (const char* Part : {"signals", "import", "backtest", "--horizon", "--runs", "--short", "--timeframe", "--stop-loss", "--save", "--csv", "--json",
                           "--version", "Exit status: 0 success, 1 error", "QUORVANE_OPTIONS"})
    EXPECT_NE(Help.find(Part), std::string::npos) << Part;
  const std::string Import = Text(Parse({"import", "--help"}));
  EXPECT_NE(Import.find("FILE"), std::string::npos) << Import;
  EXPECT_EQ(Import.find("--short"), std::string::npos) << "the help of one command shows its own options";
}

}  // namespace
}  // namespace qv::cli
