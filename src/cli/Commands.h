// The commands of quorvane-cli, one file each; each returns the program's exit status
// (0 success, 1 error) and raises what the calculator raises.
#pragma once

#include <stop_token>

#include "watch/Scan.h"
#include "cli/CommandLine.h"

namespace qv {
class TTerminalServices;
}  // namespace qv

namespace qv::cli {

/// The scan settings of scan's and watch's options (trainings: the stored number when none given).
TScanSettings ScanSettingsOf(const TScanArguments& Arguments);

int RunSignals(const TSignalsArguments& Arguments, TTerminalServices& Terminal);
int RunImport(const TImportArguments& Arguments, TTerminalServices& Terminal);
/// Exits 1 when any file gave an error (its row says which), after printing every file.
int RunScan(const TScanArguments& Arguments, TTerminalServices& Terminal);
/// Runs until Stop (SIGINT or SIGTERM), then exits 0; 1 when its output can no longer be
/// written.
int RunWatch(const TWatchArguments& Arguments, TTerminalServices& Terminal, std::stop_token Stop);

}  // namespace qv::cli
