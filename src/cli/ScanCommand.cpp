// quorvane-cli scan: the signals of many exports at once, every training on the batch teacher.
#include <string>
#include <vector>

#include "watch/Scan.h"
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/ScanOutput.h"
#include "files/Options.h"

namespace qv::cli {

TScanSettings ScanSettingsOf(const TScanArguments& A) {
  TScanSettings S;
  S.Runs = A.Runs.value_or(LoadTrainingsPerSignal());
  S.Seed = A.Seed;
  S.Threads = A.Jobs;
  S.TimeFrame = A.TimeFrame;
  return S;
}

int RunScan(const TScanArguments& A, TTerminalServices&) {
  const TScanSettings Settings = ScanSettingsOf(A);
  const std::vector<TScanRead> Reads = ReadScanFiles(A.Files, Settings);
  TScanner Scanner;
  const std::vector<TScanResult> Results = *Scanner.Run(Reads, Settings);
  bool Failed = false;
  for (const TScanResult& R : Results) Failed = Failed || !R.Ok();
  if (A.Json) {
    std::string Lines;
    for (const TScanResult& R : Results) Lines += JsonText(ScanJson(R, Settings.Runs)) + "\n";
    Print(Lines);
  } else {
    PrintLines(ScanTable(Results));
  }
  return Failed ? 1 : 0;
}

}  // namespace qv::cli
