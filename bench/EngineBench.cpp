// Teaching a 4-4-4-1 network for 10 000 epochs, as each pipeline of the calculator does:
// 6 patterns (short term, typed prices) and 46 patterns (long term, 50 loaded prices).
// BM_HandLoop teaches it with the rule written by hand over flat arrays, the measure of
// what the processor makes of one network; BM_Teach teaches one network (x_hand_loop: how
// many times the hand loop's time it takes); BM_BatchTeach/<patterns>/<threads> teaches
// 64 such jobs with the batch teacher on each vector unit this processor has (the unit in
// the label; x_teach: how many times the presentations per second of BM_Teach of the same
// run). Every benchmark counts pattern presentations per second in items_per_second. With
// Debian's libfann-dev present, the same network is taught by FANN's double-precision
// library side by side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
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

// The teaching rule written by hand over flat arrays, as the measure of what the processor
// does with it: the same operations in the same order as Teach (std::exp, no fused
// multiply-add), the same epoch (a Fisher-Yates shuffle, every pattern presented, the
// epoch's figures checked), none of the project's code. Weights and orders come from its own
// xoshiro256** generator.
class THandLoop {
public:
  THandLoop(const std::vector<std::vector<double>>& Rows, std::uint64_t Seed) : FRows(Rows) {
    FState[0] = Seed * 0x9E3779B97F4A7C15ull + 1;
    for (int i = 1; i < 4; ++i) FState[i] = FState[i - 1] * 0xBF58476D1CE4E5B9ull + 0x94D049BB133111EBull;
  }

  // Teaches Epochs epochs from fresh weights; returns the last epoch's mean error.
  double Teach(int Epochs, double Alpha = 1, double Eta = 0.1, double Mu = 0.9, double Threshold = 0) {
    for (double& W : FW) W = static_cast<double>(Next() >> 11) * 0x1.0p-53;
    for (double& P : FP) P = 0;
    const int Patterns = static_cast<int>(FRows.size());
    FOrder.resize(FRows.size());
    double Mean = 0;
    for (int Epoch = 1; Epoch <= Epochs; ++Epoch) {
      for (int p = 0; p < Patterns; ++p) FOrder[static_cast<std::size_t>(p)] = p;
      for (int i = Patterns - 1; i > 0; --i) std::swap(FOrder[static_cast<std::size_t>(i)], FOrder[Below(static_cast<std::uint64_t>(i) + 1)]);
      double Sum = 0, Max = 0;
      int Identified = 0;
      for (int p = 0; p < Patterns; ++p) {
        const double E = Present(FRows[static_cast<std::size_t>(FOrder[static_cast<std::size_t>(p)])].data(), Alpha, Eta, Mu);
        Identified += E < Threshold;
        Sum = Sum + E;
        if (p == 0 || E > Max) Max = E;
      }
      Mean = Sum / Patterns;
      if (!std::isfinite(Sum) || !std::isfinite(Max)) throw std::runtime_error("the hand loop's error is not finite");
      benchmark::DoNotOptimize(Identified);
    }
    return Mean;
  }

private:
  // Weights in FW and last changes in FP: four neurons of four inputs and a bias, four more,
  // then the output neuron.
  static constexpr int Hidden1 = 0, Hidden2 = 20, Output = 40;

  double Present(const double* Row, double Alpha, double Eta, double Mu) {
    double Y1[4], Y2[4];
    #pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) Y1[k] = Neuron(FW + Hidden1 + 5 * k, Row, Alpha);
    #pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) Y2[k] = Neuron(FW + Hidden2 + 5 * k, Y1, Alpha);
    const double Y = Neuron(FW + Output, Y2, Alpha);
    const double Target = Row[4];
    const double Difference = Y - Target;
    const double E = 0.5 * (0.0 + Difference * Difference);
    const double DOut = (Y - Target) * (Alpha * Y * (1.0 - Y));
    double D2[4], D1[4];
    #pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) D2[i] = Alpha * Y2[i] * (1.0 - Y2[i]) * (FW[Output + i] * DOut + 0.0);
    #pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
      double Sum = 0;
      #pragma GCC unroll 4
      for (int j = 0; j < 4; ++j) Sum = FW[Hidden2 + 5 * j + i] * D2[j] + Sum;
      D1[i] = Alpha * Y1[i] * (1.0 - Y1[i]) * Sum;
    }
    #pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) Adjust(Hidden1 + 5 * k, Row, -Eta * D1[k], Mu);
    #pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) Adjust(Hidden2 + 5 * k, Y1, -Eta * D2[k], Mu);
    Adjust(Output, Y2, -Eta * DOut, Mu);
    return E;
  }

  static double Neuron(const double* W, const double* X, double Alpha) {
    double Sum = 0;
    #pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) Sum = W[i] * X[i] + Sum;
    return 1.0 / (1.0 + std::exp(-Alpha * (W[4] + Sum)));
  }

  void Adjust(int At, const double* X, double Step, double Mu) {
    #pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
      const double Change = X[i] * Step + FP[At + i] * Mu;
      FW[At + i] = FW[At + i] + Change;
      FP[At + i] = Change;
    }
    const double Change = Step + FP[At + 4] * Mu;
    FW[At + 4] = FW[At + 4] + Change;
    FP[At + 4] = Change;
  }

  std::uint64_t Next() {
    const auto Rotl = [](std::uint64_t X, int K) { return (X << K) | (X >> (64 - K)); };
    const std::uint64_t Result = Rotl(FState[1] * 5, 7) * 9, T = FState[1] << 17;
    FState[2] ^= FState[0];
    FState[3] ^= FState[1];
    FState[1] ^= FState[2];
    FState[0] ^= FState[3];
    FState[2] ^= T;
    FState[3] = Rotl(FState[3], 45);
    return Result;
  }
  // A uniform integer below N (Lemire's multiply and reject).
  std::size_t Below(std::uint64_t N) {
    std::uint64_t M = (Next() >> 32) * N;
    if ((M & 0xFFFFFFFFull) < N)
      while ((M & 0xFFFFFFFFull) < (0x100000000ull - N) % N) M = (Next() >> 32) * N;
    return static_cast<std::size_t>(M >> 32);
  }

  const std::vector<std::vector<double>>& FRows;
  std::vector<int> FOrder;
  double FW[45], FP[45];
  std::uint64_t FState[4];
};

// Presentations per second of this run's repetitions of BM_HandLoop and BM_Teach, by
// pattern count, measured as Google Benchmark measures them (the thread's processor time):
// the ratio counters compare with their median.
std::map<int, std::vector<double>> HandRates, TeachRates;

double Median(std::vector<double> Values) {
  if (Values.empty()) return 0;
  std::sort(Values.begin(), Values.end());
  const std::size_t Half = Values.size() / 2;
  return Values.size() % 2 ? Values[Half] : (Values[Half - 1] + Values[Half]) / 2;
}

double ThreadSeconds() {
  timespec Now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
  return static_cast<double>(Now.tv_sec) + static_cast<double>(Now.tv_nsec) / 1e9;
}
double WallSeconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Runs Body once per iteration and sets the benchmark's presentation figures; returns its
// presentations per second over the thread's processor time, or with Wall over the clock.
template <class TBody>
double Presentations(benchmark::State& State, double PerIteration, bool Wall, TBody&& Body) {
  const double Start = Wall ? WallSeconds() : ThreadSeconds();
  for (auto _ : State) Body();
  const double Seconds = (Wall ? WallSeconds() : ThreadSeconds()) - Start;
  const double Count = static_cast<double>(State.iterations()) * PerIteration;
  State.SetItemsProcessed(static_cast<int64_t>(Count));
  State.counters["ns_per_presentation"] =
      benchmark::Counter(Count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
  return Seconds > 0 ? Count / Seconds : 0;
}

void BM_HandLoop(benchmark::State& State) {
  const int Patterns = static_cast<int>(State.range(0));
  const auto Rows = Windows(Patterns);
  THandLoop Loop(Rows, 42);
  HandRates[Patterns].push_back(Presentations(State, static_cast<double>(Epochs) * Patterns, false,
                                              [&] { benchmark::DoNotOptimize(Loop.Teach(Epochs)); }));
}
BENCHMARK(BM_HandLoop)->Arg(6)->Arg(46)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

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
  const double Rate = Presentations(State, static_cast<double>(Epochs) * Patterns, false, [&] {
    Net.Teach();
    benchmark::DoNotOptimize(Net.EpochMidTeachError);
  });
  TeachRates[Patterns].push_back(Rate);
  // How many times the hand loop's time Teach takes.
  const double Hand = Median(HandRates[Patterns]);
  if (Hand > 0 && Rate > 0) State.counters["x_hand_loop"] = Hand / Rate;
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
  const double Rate = Presentations(State, static_cast<double>(Epochs) * Patterns * Jobs, true,
                                    [&] { benchmark::DoNotOptimize(Teacher.Teach(Batch)); });
  State.SetLabel(VectorWidthName(Teacher.VectorWidth()));
  // How many times the presentations per second of BM_Teach of this run.
  const double Teach = Median(TeachRates[Patterns]);
  if (Teach > 0) State.counters["x_teach"] = Rate / Teach;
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
