/*
 * Builds each bar's training tasks and turns their trainings into the bar's signals. SetBarInputs
 * loads a bar's two input series from the closes up to it. TeachBars calls the caller's Fill for
 * each bar of a block of at most BlockBars bars and queues Runs trainings per series, seeded from
 * the bar's Seed and Key. It trains the block on the batch and gives each series' trainings to
 * SignalOf, which forms the consensus decision or raises the first training's error.
 */
#include "backtest/BarTeaching.h"

#include <algorithm>
#include <span>
#include <utility>

#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

namespace qv {

namespace {

const char* const STrainingFailed = "Bar %d, %s: %s";

// Bars whose signals are taught together: their inputs stay small, and the trainings fill
// the batch teacher's lanes many times over.
constexpr std::size_t BlockBars = 512;

// The signal a consensus of trainings gives at a bar, or the error of the first that failed.
TBarSignal SignalOf(std::span<const TTraining> Trainings, int Bar, const char* Series, const TSeriesInput& Input) {
  // Only an Exception gets the bar and series added to its message; any other error leaves
  // unchanged and TeachBars stores it as it is.
  for (const TTraining& T : Trainings) {
    if (!T.Error) continue;
    try {
      std::rethrow_exception(T.Error);
    } catch (const Exception& E) {
      throw Exception(FormatMessage(STrainingFailed, {std::to_string(Bar), Series, E.Message()}));
    }
  }
  const TConsensus C = ConsensusOf(Trainings);
  const TDecision D = ConsensusDecision(C, Input.Last, Input.Settings, *Input.Rule);
  TBarSignal S;
  S.Kind = D.Kind;
  S.Buy = D.Buy;
  S.Sell = D.Sell;
  S.Predicted = C.Predicted;
  S.StopLoss = D.StopLossLevel;
  S.TakeProfit = D.TakeProfitLevel;
  S.Count = C.Count;
  return S;
}

}  // namespace

TSignalSettings SignalSettingsOf(const TBacktestSettings& S) {
  TSignalSettings Signal;
  Signal.StopLoss = S.StopLoss;
  Signal.TakeProfit = S.TakeProfit;
  Signal.Decimals = S.Decimals;
  return Signal;
}

void SetBarInputs(const THistory& History, int T, const TSignalSettings& Signal, TBarTask& Task) {
  // The history up to this bar, as the Load command would have read it.
  std::vector<double> Closes;
  Closes.reserve(LongTermLimit);
  // At most the last LongTermLimit closes up to and including T: for T = 3 only closes 0 to 3 are
  // taken.
  for (int i = std::max(0, T - LongTermLimit + 1); i <= T; ++i) Closes.push_back(History.Bars[static_cast<std::size_t>(i)].Close);
  TSignalInputs Loaded = LoadedSignalInputs(Closes, Signal);
  Task.Short = std::move(Loaded.Short);
  Task.Long = std::move(Loaded.Long);
  // The reported bar counts bars of the file: with Before 200, T = 0 is bar 201.
  Task.Bar = History.Before + T + 1;
}

std::optional<std::vector<TBarSignals>> TeachBars(TTrainingBatch& Batch, std::size_t Count, int Runs,
                                                  const std::function<void(std::size_t, TBarTask&)>& Fill,
                                                  std::stop_token Stop) {
  const auto PerSeries = static_cast<std::size_t>(std::max(1, Runs));
  std::vector<TBarSignals> Out(Count);
  std::vector<TBarTask> Block;
  std::vector<TTrainingTask> Tasks;
  std::vector<TTraining> Of(PerSeries);
  for (std::size_t Start = 0; Start < Count; Start += BlockBars) {
    const std::size_t End = std::min(Count, Start + BlockBars);
    // Block is sized once per block before Tasks takes pointers to its series, and it is not
    // resized until the trainings are read back, so those pointers stay valid.
    Block.assign(End - Start, {});
    Tasks.clear();
    for (std::size_t i = Start; i < End; ++i) {
      TBarTask& Task = Block[i - Start];
      Fill(i, Task);
      for (std::size_t k = 0; k < PerSeries; ++k) {
        // Both series of training k share one seed; the long term's stream starts after the short
        // term's ReseedsPerSignal reseeds.
        const std::uint64_t Seed = MixSeed(Task.Seed, Task.Key, k);
        Tasks.push_back({&Task.Short, TrainingStream(Seed)});
        Tasks.push_back({&Task.Long, TrainingStream(Seed, ReseedsPerSignal)});
      }
    }
    const std::optional<std::vector<TTraining>> Trainings = Batch.Train(Tasks, Stop);
    if (!Trainings) return std::nullopt;
    for (std::size_t i = Start; i < End; ++i) {
      const TBarTask& Task = Block[i - Start];
      // Tasks were queued bar by bar, run by run, short then long: with Runs 3, the second bar of
      // a block has Base 6, its short trainings at 6, 8 and 10 and its long ones at 7, 9 and 11.
      const std::size_t Base = (i - Start) * 2 * PerSeries;
      try {
        for (int s = 0; s < 2; ++s) {
          for (std::size_t k = 0; k < PerSeries; ++k) Of[k] = (*Trainings)[Base + 2 * k + static_cast<std::size_t>(s)];
          (s == 0 ? Out[i].Short : Out[i].Long) =
              SignalOf(Of, Task.Bar, s == 0 ? "short term" : "long term", s == 0 ? Task.Short : Task.Long);
        }
      } catch (...) {
        // An error fails only this bar; the other bars of the block keep their signals.
        Out[i].Error = std::current_exception();
      }
    }
  }
  // A stop requested after the last block was trained still returns nothing.
  if (Stop.stop_requested()) return std::nullopt;
  return Out;
}

}  // namespace qv
