// quorvane-cli: the calculator without a window, for scripts.
#include "cli/Cli.h"
#include "cli/Output.h"
#include "cli/StopSignals.h"

namespace {
// Before the program's other initialisation (the lowest priority number runs first), so that
// a stop signal sent to watch as it starts finds it ready; QuorvaneCli decides what they do.
[[gnu::constructor(101)]] void HoldStopSignals() { qv::cli::HoldStopSignalsEarly(); }
}  // namespace

int main(int argc, char** argv) {
  qv::cli::GuardStandardStreams();
  return qv::cli::CloseStandardOutput(qv::QuorvaneCli(argc, argv));
}
