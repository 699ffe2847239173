// Signals of many series, each from one or several independent trainings, taught together on
// the batch teacher (one network per vector lane, all cores). Every step but the teaching is
// the signal step the calculator window runs, and the teaching agrees with the window's own
// within what the batch teacher's exponential allows, so a signal computed here and a
// Calculate on the same prices with the same draws give the same result. The consensus of
// several trainings of one series is worked out here too.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "calculator/SignalSteps.h"
#include "rtl/Random.h"

namespace qv {

class TBatchTeacher;

/// A series as a calculation sees it once its prices are read.
struct TSeriesInput {
  TVector Prices;                  // the prices learnt and charted, oldest first (at least 10)
  std::array<double, 4> Newest{};  // the inputs of the prediction, oldest first
  double Last = 0;                 // the newest price, from which the levels are counted
  TSignalSettings Settings;
  const TSeriesRule* Rule = &ShortTermRule;
};

/// One training of a series and the signal it gave.
struct TTraining {
  std::exception_ptr Error;  // what stopped this training; nothing else holds then
  double Predicted = 0;
  TDecision Decision;
};

/// A series to train once, with the stream its teaching and then its weighing draw from.
struct TTrainingTask {
  const TSeriesInput* Series = nullptr;
  TRandomStream Stream;
};

/// Reseeds of one signal: teaching reseeds twice (weights, then pattern order), the weighing
/// once. A Calculate draws its long-term signal after those of its short-term one.
inline constexpr int ReseedsPerSignal = 3;

/// A repeatable stream seeded with Seed that has already been reseeded Skip times, as the
/// program's stream stands after `SetRepeatableSeed(Seed)` and Skip reseeds.
TRandomStream TrainingStream(std::uint64_t Seed, int Skip = 0);
/// A seed mixed from a seed and two numbers (a bar and a training, say): different numbers
/// give unrelated seeds.
std::uint64_t MixSeed(std::uint64_t Seed, std::uint64_t A, std::uint64_t B);
/// A fresh seed drawn from Stream (after a reseed, so repeatable in repeatable mode).
std::uint64_t DrawSeed(TRandomStream& Stream);

/// Trains series on the batch teacher. Progress may be read from any thread while Train runs.
class TTrainingBatch {
public:
  TTrainingBatch();
  ~TTrainingBatch();
  TTrainingBatch(const TTrainingBatch&) = delete;
  TTrainingBatch& operator=(const TTrainingBatch&) = delete;

  /// Threads to teach on; 0 (the default) uses every core.
  void SetThreadCount(int Count) { FThreadCount = Count < 0 ? 0 : Count; }
  /// Trainings whose networks Train prepares and teaches at once (a slice).
  std::size_t SliceSize() const;
  /// Starts the progress figures afresh for Total epochs over the Train calls to come; each
  /// Train adds the epochs of its tasks to EpochsDone as they are taught.
  void ResetProgress(long long Total);

  /// Trains every task and returns one training per task, in task order. A training that
  /// fails holds its error and leaves the others alone. Std::nullopt when Stop was requested:
  /// teaching ends within an epoch and nothing half-done is returned. The networks are
  /// prepared and taught a slice of tasks at a time, so memory stays small for any number.
  std::optional<std::vector<TTraining>> Train(std::span<const TTrainingTask> Tasks, std::stop_token Stop = {});

  long long EpochsDone() const;   // since ResetProgress
  long long EpochsTotal() const;  // at least the epochs of the Train calls since ResetProgress
  double Progress() const;        // the part of EpochsTotal taught, 0 to 1

private:
  int FThreadCount = 0;
  mutable std::mutex FLock;                  // guards the two below against the readers
  long long FEpochsBefore = 0;               // epochs of the slices already taught since ResetProgress
  std::unique_ptr<TBatchTeacher> FTeacher;   // the slice being taught, if any
  long long FEpochsTotal = 0;
};

/// What several trainings of one series say together.
struct TConsensus {
  int Runs = 0;
  std::array<int, 3> Count{};  // trainings that gave Buy, Sell and NoTrade (indexed by SignalKind)
  int Kind = SignalKind::NoTrade;  // the signal most trainings gave; a tie for the most is NoTrade
  double Predicted = 0;        // the median predicted price
  float Buy = 0, Sell = 0;     // the mean percentages
};

/// The consensus of trainings that did not fail.
TConsensus ConsensusOf(std::span<const TTraining> Trainings);
/// The decision the consensus stands for: its kind, mean percentages and the levels of its kind.
TDecision ConsensusDecision(const TConsensus& Consensus, double Last, const TSignalSettings& Settings,
                            const TSeriesRule& Rule);
/// The consensus in words: "Sell in 8 of 10 trainings"; a tie says so: "No trade: Buy and
/// Sell in 4 of 10 trainings each".
std::string ConsensusText(const TConsensus& Consensus);

}  // namespace qv
