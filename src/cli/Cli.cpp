// quorvane-cli: the commands, their options and their output.
#include "cli/Cli.h"

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "calculator/NeuralNetExtend.h"
#include "cli/BacktestCommand.h"
#include "cli/JsonNumber.h"
#include "cli/OutputText.h"
#include "cli/TerminalServices.h"
#include "files/Options.h"
#include "rtl/Random.h"
#include "rtl/SysUtils.h"

using namespace qv;

namespace {

const char* const UsageCommands =
    "Usage:\n"
    "  quorvane-cli signals [--short P1,...,P10] [--long P1,...,P10] [--file FILE]\n"
    "                       [--timeframe NAME|INDEX] [--decimals 1-4] [--stop-loss PIPS]\n"
    "                       [--take-profit PIPS] [--smooth] [--runs K] [--seed N] [--save OUT.SAV]\n"
    "                       [--json]\n"
    "  quorvane-cli import FILE [--decimals 1-4] [--json]\n";
const char* const UsageHelp =
    "  quorvane-cli --help | --version\n"
    "\n"
    "signals  trains both networks and prints the short-term and long-term signals.\n"
    "         Prices are texts as typed, oldest first, separated by commas; an empty item\n"
    "         is an empty price field. --file loads a CSV, XML, TXT export or a .SAV file\n"
    "         as the Load command does. Stop loss, take profit and decimals default to the\n"
    "         stored options of the time frame (the file's, for a .SAV file) and are stored\n"
    "         again, as Calculate does; the options given here win over the file.\n"
    "         --runs K computes each signal from K independent trainings and prints their\n"
    "         consensus (the stored trainings per signal by default).\n"
    "import   loads FILE as the Load command does and prints the loaded prices, then the\n"
    "         ten short-term field texts.\n"
    "backtest walks through every price of FILE (an export or a .SAV file): at each bar both\n"
    "         signals from the prices up to it, as Calculate computes them, scored on the\n"
    "         prices after it (trades to take profit, stop loss or --horizon bars, default\n"
    "         50, less --spread pips) beside the baselines \"last move\" and \"always Buy\".\n"
    "         --csv writes one row per bar; --seed repeats a run; --jobs limits the threads.\n"
    "\n"
    "Exit status: 0 success, 1 error, 2 usage error.\n";

const std::string Usage = std::string(UsageCommands) + BacktestUsage + UsageHelp;

struct TUsageError {
  std::string Text;
};

struct TArguments {
  std::string Command;
  std::vector<std::string> Positional;
  std::optional<std::string> Short, Long, File, TimeFrame, Decimals, StopLoss, TakeProfit, Seed, Save, Runs;
  bool Smooth = false, Json = false;
};

TArguments Parse(int argc, char** argv) {
  TArguments A;
  if (argc < 2) throw TUsageError{"no command given"};
  A.Command = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string Arg = argv[i];
    const auto Value = [&](std::optional<std::string>& Target) {
      if (i + 1 >= argc) throw TUsageError{Arg + " needs a value"};
      Target = argv[++i];
    };
    if (Arg == "--short") Value(A.Short);
    else if (Arg == "--long") Value(A.Long);
    else if (Arg == "--file") Value(A.File);
    else if (Arg == "--timeframe") Value(A.TimeFrame);
    else if (Arg == "--decimals") Value(A.Decimals);
    else if (Arg == "--stop-loss") Value(A.StopLoss);
    else if (Arg == "--take-profit") Value(A.TakeProfit);
    else if (Arg == "--seed") Value(A.Seed);
    else if (Arg == "--save") Value(A.Save);
    else if (Arg == "--runs") Value(A.Runs);
    else if (Arg == "--smooth") A.Smooth = true;
    else if (Arg == "--json") A.Json = true;
    else if (!Arg.empty() && Arg[0] == '-') throw TUsageError{"unknown option " + Arg};
    else A.Positional.push_back(Arg);
  }
  return A;
}

// Items of a comma-separated list, empty items kept.
std::vector<std::string> SplitPrices(const std::string& Text) {
  std::vector<std::string> Items;
  std::size_t Start = 0;
  for (;;) {
    const std::size_t Comma = Text.find(',', Start);
    Items.push_back(Text.substr(Start, Comma == std::string::npos ? std::string::npos : Comma - Start));
    if (Comma == std::string::npos) break;
    Start = Comma + 1;
  }
  return Items;
}

void TypePrices(TfrmNeuralNetExtend& Form, int First, const std::string& Option, const std::string& Text) {
  const auto Prices = SplitPrices(Text);
  if (Prices.size() > 10) throw TUsageError{Option + " takes at most 10 prices"};
  for (std::size_t i = 0; i < Prices.size(); ++i) Form.Edit(First + static_cast<int>(i)).SetText(Prices[i]);
}

void ChooseTimeFrame(TfrmNeuralNetExtend& Form, const std::string& Text) {
  const auto& Items = Form.TimeFrameComboBox.Items();
  for (std::size_t i = 0; i < Items.size(); ++i)
    if (UpperCase(Items[i]) == UpperCase(Text) || Text == std::to_string(i)) {
      Form.TimeFrameComboBox.SetItemIndex(static_cast<int>(i));
      return;
    }
  throw TUsageError{"unknown time frame " + Text + " (\"5 Min\" ... \"1 Week\" or 0 ... 6)"};
}

void ChooseDecimals(TfrmNeuralNetExtend& Form, const std::string& Text) {
  int Decimals = 0;
  if (!TryStrToInt(Text, Decimals) || Decimals < 1 || Decimals > 4) throw TUsageError{"--decimals takes 1 to 4"};
  Form.DecimalComboBox.SetItemIndex(Decimals - 1);
}

std::string Pips(const std::string& Option, const std::string& Text) {
  int Value = 0;
  if (!TryStrToInt(Text, Value)) throw TUsageError{Option + " takes a whole number of pips"};
  return Text;
}

std::string ShortestFloat(float Value) {
  char Buffer[32];
  const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
  return std::string(Buffer, Result.ptr);
}

const char* KindName(int Kind) { return Kind == SignalKind::Buy ? "Buy" : Kind == SignalKind::Sell ? "Sell" : "No trade"; }
const char* KindKey(int Kind) { return Kind == SignalKind::Buy ? "Buy" : Kind == SignalKind::Sell ? "Sell" : "NoTrade"; }

struct TSeriesResult {
  bool NoData;
  int Kind;
  float Buy, Sell;
  const TLabelState &Probability, &Predicted, &StopLoss, &TakeProfit;
  const TConsensus& Consensus;  // Runs 0 for a signal of one training
};

// Writes a line to standard output; on a terminal without control characters.
void PrintLine(const std::string& Line) {
  static const bool Terminal = isatty(STDOUT_FILENO) != 0;
  std::printf("%s\n", ShownText(Line, Terminal).c_str());
}

void PrintText(const char* Title, const TSeriesResult& R) {
  if (R.NoData) {
    PrintLine(std::string(Title) + ": no data");
    return;
  }
  PrintLine(std::string(Title) + ": " + KindName(R.Kind));
  PrintLine("  " + R.Probability.Caption());
  PrintLine("  Predicted price: " + Trim(R.Predicted.Caption()));
  PrintLine("  Stop loss:       " + (R.StopLoss.Caption().empty() ? std::string("-") : Trim(R.StopLoss.Caption())));
  PrintLine("  Take profit:     " + (R.TakeProfit.Caption().empty() ? std::string("-") : Trim(R.TakeProfit.Caption())));
  if (R.Consensus.Runs > 0) PrintLine("  Consensus:       " + ConsensusText(R.Consensus));
}

std::string Json(const TConsensus& C) {
  const auto Share = [&C](int Kind) { return JsonNumber(static_cast<double>(C.Count[static_cast<std::size_t>(Kind)]) / C.Runs); };
  return "{\"runs\": " + std::to_string(C.Runs) + ", \"buy\": " + Share(SignalKind::Buy) +
         ", \"sell\": " + Share(SignalKind::Sell) + ", \"noTrade\": " + Share(SignalKind::NoTrade) +
         ", \"signal\": " + JsonString(KindKey(C.Kind)) + ", \"predicted\": " + JsonNumber(C.Predicted) +
         ", \"text\": " + JsonString(ConsensusText(C)) + "}";
}

std::string Json(const TSeriesResult& R) {
  std::string Out = "{\"signal\": ";
  Out += R.NoData ? "null" : JsonString(KindKey(R.Kind));
  Out += ", \"buy\": " + (R.NoData ? std::string("null") : ShortestFloat(R.Buy));
  Out += ", \"sell\": " + (R.NoData ? std::string("null") : ShortestFloat(R.Sell));
  Out += ", \"probability\": " + JsonString(R.Probability.Caption());
  Out += ", \"predicted\": " + JsonString(R.Predicted.Caption());
  Out += ", \"stopLoss\": " + JsonString(R.StopLoss.Caption());
  Out += ", \"takeProfit\": " + JsonString(R.TakeProfit.Caption());
  Out += std::string(", \"noData\": ") + (R.NoData ? "true" : "false");
  if (R.Consensus.Runs > 0) Out += ", \"consensus\": " + Json(R.Consensus);
  return Out + "}";
}

// Loads a file as the window's Load command does; false when the command refused it.
bool Load(TfrmNeuralNetExtend& Form, TTerminalServices& Terminal, const std::string& File) {
  Terminal.OpenFile = File;
  const int Before = Terminal.Notices;
  Form.LoadButtonClick();
  return Terminal.Notices == Before;  // "Unsupported file format!" is a notice
}

int Signals(const TArguments& A, TTerminalServices& Terminal) {
  if (!A.Positional.empty()) throw TUsageError{"unexpected argument " + A.Positional.front()};
  if (A.Seed) {
    std::uint64_t Seed = 0;
    const auto [End, Error] = std::from_chars(A.Seed->data(), A.Seed->data() + A.Seed->size(), Seed);
    if (Error != std::errc() || End != A.Seed->data() + A.Seed->size()) throw TUsageError{"--seed takes a number"};
    SetRepeatableSeed(Seed);
  }
  TfrmNeuralNetExtend Form(nullptr);
  const auto ChooseOptions = [&] {
    if (A.TimeFrame) ChooseTimeFrame(Form, *A.TimeFrame);
    if (A.Decimals) ChooseDecimals(Form, *A.Decimals);
    if (A.StopLoss) Form.StopLossEdit.SetText(Pips("--stop-loss", *A.StopLoss));
    if (A.TakeProfit) Form.TakeProfitEdit.SetText(Pips("--take-profit", *A.TakeProfit));
  };
  ChooseOptions();  // before the load: an export's prices are written with the chosen decimals
  if (A.File) {
    if (!Load(Form, Terminal, *A.File)) return 1;
    // A signal data file chooses its time frame, whose stored options replace the fields:
    // what the command line gives wins over them.
    ChooseOptions();
  }
  if (A.Short) TypePrices(Form, 1, "--short", *A.Short);
  if (A.Long) TypePrices(Form, 11, "--long", *A.Long);
  if (A.Smooth) Form.CheckBox1.SetChecked(true);
  if (A.Runs) {
    int Runs = 0;
    if (!TryStrToInt(*A.Runs, Runs) || Runs < 1 || Runs > MaxTrainings) throw TUsageError{"--runs takes 1 to 100 trainings"};
    Form.TrainingsPerSignal = Runs;
  }

  // A progress line while teaching, only for a person watching a terminal.
  const bool Progress = isatty(STDERR_FILENO) != 0;
  int Run = 0;
  if (Progress)
    Form.ProgressBar1.Changed.Connect([&] {
      const int Position = Form.ProgressBar1.Position();
      if (Position == 0) ++Run;
      if (Position % 250 == 0)
        std::fprintf(stderr, "\rTeaching the %s network: %5d / %d", Run <= 1 ? "short-term" : "long-term", Position,
                     Form.ProgressBar1.Max());
    });
  Form.CalculateButtonClick();
  if (Progress) std::fprintf(stderr, "\r%60s\r", "");

  if (A.Save) {
    Terminal.SaveFile = *A.Save;
    const int Before = Terminal.Notices;
    Form.SaveButtonClick();
    if (Terminal.Notices != Before) return 1;
  }

  const TSeriesResult Short{Form.ShortTermNoData, Form.BuySell, Form.ShortTermBuy, Form.ShortTermSell, Form.Label1,
                            Form.PredictedPriceShortStaticText, Form.StopLossShortStaticText, Form.TakeProfitShortStaticText,
                            Form.ShortTermConsensus};
  const TSeriesResult Long{Form.LongTermNoData, Form.BuySell_2, Form.LongTermBuy, Form.LongTermSell, Form.Label2,
                           Form.PredictedPriceLongStaticText, Form.StopLossLongStaticText, Form.TakeProfitLongStaticText,
                           Form.LongTermConsensus};
  if (A.Json) {
    std::printf("{\"short\": %s, \"long\": %s}\n", Json(Short).c_str(), Json(Long).c_str());
  } else {
    PrintText("Short term", Short);
    PrintText("Long term", Long);
  }
  return 0;
}

int Import(const TArguments& A, TTerminalServices& Terminal) {
  if (A.Positional.size() != 1) throw TUsageError{"import takes one file"};
  TfrmNeuralNetExtend Form(nullptr);
  if (A.Decimals) ChooseDecimals(Form, *A.Decimals);
  if (!Load(Form, Terminal, A.Positional.front())) return 1;
  std::vector<std::string> Fields;
  for (int i = 1; i <= 10; ++i) Fields.push_back(Form.Edit(i).Text());
  if (A.Json) {
    std::string Out = "{\"prices\": [";
    for (int i = 0; i < Form.Memo5.Count(); ++i) Out += (i ? ", " : "") + JsonString(Form.Memo5[i]);
    Out += "], \"fields\": [";
    for (std::size_t i = 0; i < Fields.size(); ++i) Out += (i ? ", " : "") + JsonString(Fields[i]);
    std::printf("%s]}\n", Out.c_str());
    return 0;
  }
  for (const auto& Price : Form.Memo5.Items()) PrintLine(Price);
  std::string Line;
  for (std::size_t i = 0; i < Fields.size(); ++i) Line += (i ? "," : "") + Fields[i];
  PrintLine(Line);
  return 0;
}

}  // namespace

int qv::QuorvaneCli(int argc, char** argv) {
  TTerminalServices Terminal;
  const TServicesGuard Services(Terminal);
  try {
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
      std::fputs(Usage.c_str(), stdout);
      return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
      std::puts("quorvane-cli 2.14");
      return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "backtest") == 0)
      return RunBacktestCommand(ParseBacktestOptions(std::span<char* const>(argv + 2, static_cast<std::size_t>(argc - 2))),
                                Terminal);
    const TArguments A = Parse(argc, argv);
    if (A.Command == "signals") return Signals(A, Terminal);
    if (A.Command == "import") return Import(A, Terminal);
    throw TUsageError{"unknown command " + A.Command};
  } catch (const TUsageError& E) {
    std::fprintf(stderr, "quorvane-cli: %s\n\n%s", ShownText(E.Text, isatty(STDERR_FILENO) != 0).c_str(), Usage.c_str());
    return 2;
  } catch (const TBacktestUsageError& E) {
    std::fprintf(stderr, "quorvane-cli: %s\n\n%s", ShownText(E.Text, isatty(STDERR_FILENO) != 0).c_str(), Usage.c_str());
    return 2;
  } catch (const Exception& E) {
    Terminal.ShowException(E.Message());
    return 1;
  } catch (const std::exception& E) {
    Terminal.ShowException(E.what());
    return 1;
  }
}
