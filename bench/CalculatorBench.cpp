// One complete Calculate command without a window: "Manual" mode (two runs of 10 000 epochs
// on 6 patterns) and "From File" mode with 50 loaded prices (46 long-term patterns), with the
// epoch handler called after every epoch. Compare with bench_engine's Teach figures for the
// same work: the file writing, loading, normalising and the handler must add little.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "calculator/NeuralNetExtend.h"
#include "rtl/Random.h"
#include "support/ScriptedServices.h"
#include "rtl/SysUtils.h"

using namespace qv;

namespace {

struct TBenchWindow {
  std::filesystem::path Folder;
  TScriptedServices Script;  // ProcessMessages does nothing but count
  TServicesGuard Guard{Script};
  std::unique_ptr<TfrmNeuralNetExtend> Form;

  TBenchWindow() {
    char Template[] = "/tmp/quorvane-bench-XXXXXX";
    Folder = mkdtemp(Template);
    Form = std::make_unique<TfrmNeuralNetExtend>(nullptr, (Folder / "SYS").string());
    for (int i = 1; i <= 20; ++i) Form->Edit(i).SetText(FormatFixed(1.30 + 0.001 * ((i * 7) % 10), 0, 4));
  }
  ~TBenchWindow() {
    Form.reset();
    std::filesystem::remove_all(Folder);
  }
};

void BM_CalculateManual(benchmark::State& State) {
  SetRepeatableSeed(11);
  TBenchWindow W;
  for (auto _ : State) W.Form->CalculateButtonClick();
  State.counters["epochs_per_command"] = 2 * LearningEpochs;
}
BENCHMARK(BM_CalculateManual)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_CalculateFromFile(benchmark::State& State) {
  SetRepeatableSeed(12);
  TBenchWindow W;
  for (int i = 0; i < 120; ++i) W.Form->Memo5.Add(FormatFixed(1.25 + 0.0004 * i + 0.002 * ((i * 13) % 7), 0, 4));
  W.Form->ComboBox1.OnChange = nullptr;  // "From File" on the list above, without a file dialog
  W.Form->ComboBox1.SetItemIndex(1);
  for (auto _ : State) W.Form->CalculateButtonClick();
}
BENCHMARK(BM_CalculateFromFile)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
