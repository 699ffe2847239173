// Teaching a 4-4-4-1 network for 10 000 epochs, as each pipeline of the calculator does:
// 6 patterns (short term, typed prices) and 46 patterns (long term, 50 loaded prices).
// BM_Teach teaches one network; BM_BatchTeach/<patterns>/<threads> teaches 64 such jobs
// with the batch teacher on each vector unit this processor has (the unit in the label).
// Every benchmark counts pattern presentations per second in items_per_second. With
// Debian's libfann-dev present, the same network is taught by FANN's double-precision
// library side by side.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/BatchTeach.h"
#include "engine/NeuralBaseComp.h"
#include "rtl/Random.h"

#ifdef QUORVANE_HAVE_FANN
#include <doublefann.h>
#endif

using namespace qv;

namespace {

constexpr int Epochs = 10000;

// Sliding windows of a gently rising price series, scaled as the calculator scales them.
std::vector<std::vector<double>> Windows(int Patterns) {
  std::vector<std::vector<double>> Rows;
  for (int i = 0; i < Patterns; ++i) {
    std::vector<double> Row;
    for (int k = 0; k < 5; ++k) {
      const double Price = 1.3 + 0.01 * std::sin(0.7 * (i + k)) + 0.001 * (i + k);
      Row.push_back(1 / (1 + std::exp(-0.01 * Price)));
    }
    Rows.push_back(Row);
  }
  return Rows;
}

void BM_Teach(benchmark::State& State) {
  const int Patterns = static_cast<int>(State.range(0));
  SetRepeatableSeed(42);
  TNeuralNetBP Net(nullptr);
  Net.ResetNetwork();
  for (int Size : {4, 4, 4, 1}) Net.AddLayer(Size);
  for (const auto& Row : Windows(Patterns))
    Net.AddPattern(std::vector<double>(Row.begin(), Row.begin() + 4), std::vector<double>{Row[4]});
  Net.SetEpochCount(Epochs);
  int Epoch = 0;
  Net.OnEpochPassed = [&](TObject*) { Epoch = Net.CurrentEpoch; };
  for (auto _ : State) {
    Net.Teach();
    benchmark::DoNotOptimize(Net.EpochMidTeachError);
  }
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(Epochs) * Patterns);
  State.counters["ns_per_presentation"] = benchmark::Counter(
      static_cast<double>(State.iterations()) * Epochs * Patterns,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
  benchmark::DoNotOptimize(Epoch);
}
BENCHMARK(BM_Teach)->Arg(6)->Arg(46)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// 64 jobs of the same windows, each with its own seed; Arg 2 is the thread count.
void BM_BatchTeach(benchmark::State& State, TVectorWidth Width) {
  const int Patterns = static_cast<int>(State.range(0));
  constexpr int Jobs = 64;
  std::vector<TTeachJob> Batch(Jobs);
  const auto Rows = Windows(Patterns);
  for (int j = 0; j < Jobs; ++j) {
    TTeachJob& Job = Batch[static_cast<std::size_t>(j)];
    for (const auto& Row : Rows) {
      Job.InputPatterns.push_back(std::vector<double>(Row.begin(), Row.begin() + 4));
      Job.OutputPatterns.push_back({Row[4]});
    }
    Job.EpochCount = Epochs;
    Job.Random.SetRepeatableSeed(42 + static_cast<std::uint64_t>(j));
  }
  TBatchTeacher Teacher;
  Teacher.SetVectorWidth(Width);
  Teacher.SetThreadCount(static_cast<int>(State.range(1)));
  for (auto _ : State) benchmark::DoNotOptimize(Teacher.Teach(Batch));
  State.SetLabel(VectorWidthName(Teacher.VectorWidth()));
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(Epochs) * Patterns * Jobs);
  State.counters["ns_per_presentation"] = benchmark::Counter(
      static_cast<double>(State.iterations()) * Epochs * Patterns * Jobs,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}

// One registration per vector unit of this processor, the widest under the plain name.
const bool BatchRegistered = [] {
  const std::vector<TVectorWidth> Widths = SupportedVectorWidths();
  for (TVectorWidth Width : Widths) {
    const std::string Name = Width == Widths.back() ? "BM_BatchTeach" : std::string("BM_BatchTeach_") + VectorWidthName(Width);
    benchmark::RegisterBenchmark(Name.c_str(), BM_BatchTeach, Width)
        ->ArgsProduct({{6, 46}, {1, 2}})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
  }
  return true;
}();

#ifdef QUORVANE_HAVE_FANN
void BM_FannTeach(benchmark::State& State) {
  const int Patterns = static_cast<int>(State.range(0));
  const auto Rows = Windows(Patterns);
  fann_train_data* Data = fann_create_train(static_cast<unsigned>(Patterns), 4, 1);
  for (int i = 0; i < Patterns; ++i) {
    for (int k = 0; k < 4; ++k) Data->input[i][k] = Rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
    Data->output[i][0] = Rows[static_cast<std::size_t>(i)][4];
  }
  for (auto _ : State) {
    fann* Ann = fann_create_standard(4, 4, 4, 4, 1);
    fann_set_training_algorithm(Ann, FANN_TRAIN_INCREMENTAL);
    fann_set_activation_function_hidden(Ann, FANN_SIGMOID);
    fann_set_activation_function_output(Ann, FANN_SIGMOID);
    fann_set_activation_steepness_hidden(Ann, 0.5);
    fann_set_activation_steepness_output(Ann, 0.5);
    fann_set_learning_rate(Ann, 0.1f);
    fann_set_learning_momentum(Ann, 0.9f);
    fann_randomize_weights(Ann, 0, 1);
    for (int e = 0; e < Epochs; ++e) {
      fann_shuffle_train_data(Data);
      benchmark::DoNotOptimize(fann_train_epoch(Ann, Data));
    }
    fann_destroy(Ann);
  }
  fann_destroy_train(Data);
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(Epochs) * Patterns);
  State.counters["ns_per_presentation"] = benchmark::Counter(
      static_cast<double>(State.iterations()) * Epochs * Patterns,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(BM_FannTeach)->Arg(6)->Arg(46)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
#endif

}  // namespace

BENCHMARK_MAIN();
