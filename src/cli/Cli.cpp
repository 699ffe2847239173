// quorvane-cli: the arguments parsed into a command, the command run, its errors shown.
#include "cli/Cli.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <variant>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/InputFiles.h"
#include "cli/Output.h"
#include "cli/OutputText.h"
#include "cli/StopSignals.h"
#include "cli/TerminalServices.h"
#include "files/Options.h"
#include "rtl/Exceptions.h"

namespace qv {

namespace {

// Runs a command once the files it reads are of a kind it reads.
struct TRun {
  TTerminalServices& Terminal;
  cli::TStopSignals& Signals;
  int operator()(const cli::TSignalsArguments& A) const {
    if (A.File) cli::CheckInputFile(*A.File);
    return cli::RunSignals(A, Terminal);
  }
  int operator()(const cli::TImportArguments& A) const {
    cli::CheckInputFile(A.File);
    return cli::RunImport(A, Terminal);
  }
  int operator()(const cli::TBacktestArguments& A) const {
    if (A.Files.size() == 1) cli::CheckInputFile(A.Files.front());  // of several, each in its row
    return RunBacktestCommand(A, Terminal);
  }
  int operator()(const cli::TScanArguments& A) const { return cli::RunScan(A, Terminal); }
  int operator()(const cli::TWatchArguments& A) const { return cli::RunWatch(A, Terminal, Signals.Listen()); }
};

}  // namespace

int QuorvaneCli(int argc, char** argv) {
  // Held from the very start, so that watch ends by a stop signal that comes while it starts
  // the way it ends by a later one; every other command lets them go at once.
  cli::TStopSignals Signals;
  const cli::TParsed Parsed = cli::ParseCommandLine(argc, argv);
  const auto* Command = std::get_if<cli::TCommand>(&Parsed);
  if (Command == nullptr || !std::holds_alternative<cli::TWatchArguments>(*Command)) Signals.Release();
  if (const auto* Information = std::get_if<cli::TInformation>(&Parsed)) {
    cli::Print(Information->Text);
    return 0;
  }
  if (const auto* Usage = std::get_if<cli::TUsageError>(&Parsed)) {
    const std::string Help = Usage->Command.empty() ? "help\" for the commands and their options"
                                                    : "help " + Usage->Command + "\" for its options";
    std::fprintf(stderr, "quorvane-cli: %s\nRun \"quorvane-cli %s.\n", ShownText(Usage->Text, isatty(STDERR_FILENO) != 0).c_str(),
                 Help.c_str());
    return 2;
  }
  TTerminalServices Terminal;
  const TServicesGuard Services(Terminal);
  try {
    AdoptEarlierOptions();
    return std::visit(TRun{Terminal, Signals}, *Command);
  } catch (const Exception& E) {
    Terminal.ShowException(E.Message());
  } catch (const std::exception& E) {
    Terminal.ShowException(E.what());
  }
  return 1;
}

}  // namespace qv
