// quorvane-cli: the calculator without a window, for scripts.
#include "cli/Cli.h"
#include "cli/Output.h"

int main(int argc, char** argv) {
  qv::cli::GuardStandardStreams();
  return qv::cli::CloseStandardOutput(qv::QuorvaneCli(argc, argv));
}
