// The commands of quorvane-cli, one file each; each returns the program's exit status
// (0 success, 1 error) and raises what the calculator raises.
#pragma once

#include "cli/CommandLine.h"

namespace qv {
class TTerminalServices;
}  // namespace qv

namespace qv::cli {

int RunSignals(const TSignalsArguments& Arguments, TTerminalServices& Terminal);
int RunImport(const TImportArguments& Arguments, TTerminalServices& Terminal);

}  // namespace qv::cli
