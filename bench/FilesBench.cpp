// Reading a Metatrader CSV export into the loaded price list: a classic export of 25 000 and
// of 100 000 fifteen-minute bars (about 1.3 and 5.2 MB), each written once into the temporary
// folder. Reports bytes read per second and the process's peak resident memory after each
// size, which should grow in proportion to the file, never faster.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <map>
#include <string>

#include "files/PriceExports.h"
#include "rtl/Classes.h"
#include "rtl/TextFiles.h"

using namespace qv;

namespace {

// The text of a classic export: date,time,open,high,low,close,volume with CR LF line ends.
std::string ClassicExport(int Lines) {
  std::string Text;
  Text.reserve(static_cast<std::size_t>(Lines) * 54);
  unsigned State = 20240305u;  // a fixed linear congruential walk: the same file every run
  double Close = 1.08512;
  char Line[96];
  for (int i = 0; i < Lines; ++i) {
    State = State * 1664525u + 1013904223u;
    const double Open = Close;
    Close = Open + (static_cast<double>(State >> 8) / 16777216.0 - 0.5) * 0.0008;
    const double High = (Open > Close ? Open : Close) + static_cast<double>(State & 0xFF) * 0.000001;
    const double Low = (Open < Close ? Open : Close) - static_cast<double>((State >> 4) & 0xFF) * 0.000001;
    const int Minutes = i * 15;
    const int Day = Minutes / 1440;
    std::snprintf(Line, sizeof Line, "2024.%02d.%02d,%02d:%02d,%.5f,%.5f,%.5f,%.5f,%u\r\n", 1 + Day / 28 % 12,
                  1 + Day % 28, Minutes / 60 % 24, Minutes % 60, Open, High, Low, Close, 150 + (State >> 20) % 900);
    Text += Line;
  }
  return Text;
}

// One export file per size, removed when the program ends.
const TTemporaryFile& ExportOf(int Lines, std::size_t& Size) {
  static std::map<int, std::pair<TTemporaryFile, std::size_t>> Files;
  auto Found = Files.find(Lines);
  if (Found == Files.end()) {
    const std::string Text = ClassicExport(Lines);
    Found = Files.emplace(Lines, std::make_pair(TTemporaryFile(WriteTextFileExclusive(Text, "quorvane-bench-", ".csv")),
                                                Text.size())).first;
  }
  Size = Found->second.second;
  return Found->second.first;
}

void BM_ReadCsvPrices(benchmark::State& State) {
  const int Lines = static_cast<int>(State.range(0));
  std::size_t Size = 0;
  const std::string& Path = ExportOf(Lines, Size).Path();
  for (auto _ : State) {
    TStringList Prices;
    ReadCsvPrices(Path, Prices);
    if (Prices.Count() != Lines) State.SkipWithError("not every line gave a price");
    benchmark::DoNotOptimize(Prices.Items().data());
  }
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * static_cast<std::int64_t>(Size));
  State.counters["file_MB"] = static_cast<double>(Size) / 1e6;
  rusage Usage {};
  ::getrusage(RUSAGE_SELF, &Usage);
  State.counters["peak_rss_MB"] = static_cast<double>(Usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_ReadCsvPrices)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
