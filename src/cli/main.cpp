// quorvane-cli: the calculator without a window, for scripts.
#include "cli/Cli.h"

int main(int argc, char** argv) { return qv::QuorvaneCli(argc, argv); }
