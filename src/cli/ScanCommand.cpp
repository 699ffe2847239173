// quorvane-cli scan: the signals of many exports at once, every training on the batch teacher.
#include <string>
#include <vector>

#include "watch/Scan.h"
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/ScanOutput.h"
#include "cli/TerminalServices.h"
#include "files/Options.h"

namespace qv::cli {

TScanSettings ScanSettingsOf(const TScanArguments& A) {
  TScanSettings S;
  S.Runs = A.Runs.value_or(LoadTrainingsPerSignal());
  S.Seed = A.Seed;
  S.Threads = A.Jobs;
  S.TimeFrame = A.TimeFrame;
  S.RecordBars = A.Record.value_or(0);
  return S;
}

int RunScan(const TScanArguments& A, TTerminalServices& Terminal) {
  const TScanSettings Settings = ScanSettingsOf(A);
  const std::vector<TScanRead> Reads = ReadScanFiles(A.Files, Settings);
  TScanner Scanner;
  TRecordBook Records(A.Seed);  // with --seed, the records repeat too
  const std::vector<TScanResult> Results = *Scanner.Run(Reads, Settings, {}, &Records);
  if (A.Json) {
    std::string Lines;
    for (const TScanResult& R : Results) Lines += JsonText(ScanJson(R, Settings)) + "\n";
    Print(Lines);
  } else {
    PrintLines(ScanTable(Results, Settings.RecordBars > 0));
  }
  // The table names a file by its base name only: standard error gives the path as well.
  bool Failed = false;
  for (const TScanResult& R : Results)
    if (!R.Ok()) {
      Failed = true;
      Terminal.Subject = R.File;
      Terminal.ShowException(R.Error);
    }
  return Failed ? 1 : 0;
}

}  // namespace qv::cli
