/*
 * Trains many series at once and turns the trainings into signals and their consensus. Train walks
 * the tasks a slice at a time. For each slice it prepares one network per task, teaches them all
 * through one batch teacher, then predicts and judges each task with the stream its teaching left
 * behind. Progress readers share FEpochsBefore, FEpochsTotal and the live teacher under FLock.
 * ConsensusOf reduces one series' trainings to a count, a median and means, which
 * ConsensusDecision and ConsensusText then present.
 */
#include "calculator/SignalBatch.h"

#include <algorithm>

#include "data/NeuralNetExtended.h"
#include "engine/BatchTeach.h"

namespace qv {

namespace {

// splitmix64's finaliser: every bit of the input moves about half the bits of the output.
std::uint64_t Scramble(std::uint64_t Z) {
  Z += 0x9E3779B97F4A7C15ull;
  Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
  Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
  return Z ^ (Z >> 31);
}

// One task of a slice: its network, prepared for teaching, and the decimal shift it learnt with.
struct TPrepared {
  int Shift = 0;
  std::exception_ptr Error;
};

}  // namespace

TRandomStream TrainingStream(std::uint64_t Seed, int Skip) {
  TRandomStream Stream;
  Stream.SetRepeatableSeed(Seed);
  // Each reseed advances the stream as the program's own stream would, so Skip = ReseedsPerSignal
  // starts where a short-term signal's draws end.
  for (int i = 0; i < Skip; ++i) Stream.Randomize();
  return Stream;
}

std::uint64_t MixSeed(std::uint64_t Seed, std::uint64_t A, std::uint64_t B) {
  // A and B are folded in one after the other, each followed by a full scramble, so swapping them
  // or changing either one gives an unrelated seed.
  return Scramble(Scramble(Scramble(Seed) ^ A) ^ B);
}

std::uint64_t DrawSeed(TRandomStream& Stream) {
  Stream.Randomize();
  const auto High = static_cast<std::uint64_t>(Stream.Random() * 0x1.0p32);
  const auto Low = static_cast<std::uint64_t>(Stream.Random() * 0x1.0p32);
  // Two draws, each scaled by 2^32 and truncated, fill the high and low halves; the reseed first
  // makes the seed follow the stream's state.
  return (High << 32) ^ Low;
}

// ---------------------------------------------------------------------------------------
// Training

TTrainingBatch::TTrainingBatch() = default;
TTrainingBatch::~TTrainingBatch() = default;

std::size_t TTrainingBatch::SliceSize() const {
  // Enough to fill every lane of every core many times over, few enough that their
  // patterns stay a few megabytes (at least 256); and a whole number of the widest groups
  // on every thread for each of two series whose trainings come in turn (the two series of
  // a signal), so that neither needs narrower groups, which cost more a lane (slices of 288
  // against 256 on two cores with groups of 24: 2 to 8 % of a backtest's processor time).
  const auto Whole = static_cast<std::size_t>(2 * LanesOf(TVectorWidth::Widest) * TeachingThreads(FThreadCount));
  // Rounds 256 up to a multiple of Whole: with Whole = 96, (256 + 95) / 96 = 3 gives 288.
  return (256 + Whole - 1) / Whole * Whole;
}

void TTrainingBatch::ResetProgress(long long Total) {
  const std::lock_guard Lock(FLock);
  FEpochsBefore = 0;
  FEpochsTotal = Total;
}

long long TTrainingBatch::EpochsDone() const {
  const std::lock_guard Lock(FLock);
  // FTeacher exists only while a slice is being taught, so this adds that slice's live epochs to
  // those already finished.
  return FEpochsBefore + (FTeacher ? FTeacher->EpochsDone() : 0);
}

long long TTrainingBatch::EpochsTotal() const {
  const std::lock_guard Lock(FLock);
  return FEpochsTotal;
}

double TTrainingBatch::Progress() const {
  const std::lock_guard Lock(FLock);
  const long long Done = FEpochsBefore + (FTeacher ? FTeacher->EpochsDone() : 0);
  // A total of zero reads as 0. The ratio is capped at 1 for the case where epochs run past the
  // total.
  return FEpochsTotal > 0 ? std::min(1.0, static_cast<double>(Done) / static_cast<double>(FEpochsTotal)) : 0.0;
}

std::optional<std::vector<TTraining>> TTrainingBatch::Train(std::span<const TTrainingTask> Tasks, std::stop_token Stop) {
  {
    const std::lock_guard Lock(FLock);
    // The total only grows. After ResetProgress(0), three tasks make it 3 * LearningEpochs, so
    // Progress keeps a nonzero denominator.
    FEpochsTotal = std::max(FEpochsTotal, FEpochsBefore + static_cast<long long>(Tasks.size()) * LearningEpochs);
  }
  std::vector<TTraining> Trainings(Tasks.size());
  std::vector<std::unique_ptr<TNeuralNetExtended>> Nets;
  std::vector<TPrepared> Prepared;
  std::vector<TTeachJob> Jobs;
  const std::size_t Slice = SliceSize();
  // A task whose preparation threw adds no job, so slice index and job index can differ; this maps
  // one to the other.
  std::vector<std::size_t> Taught;  // the job of each slice entry, or Slice when it has none

  for (std::size_t First = 0; First < Tasks.size(); First += Slice) {
    if (Stop.stop_requested()) return std::nullopt;
    const std::size_t Count = std::min(Slice, Tasks.size() - First);
    // Networks are kept from slice to slice and only added to. Each one is reset before its task,
    // so the last slice may use fewer than exist.
    while (Nets.size() < Count) {
      Nets.push_back(std::make_unique<TNeuralNetExtended>(nullptr));
      ConfigureNetwork(*Nets.back());
    }
    // Reassigning clears the errors and shifts left by the previous slice.
    Prepared.assign(Count, {});
    Jobs.clear();
    Taught.assign(Count, Slice);
    for (std::size_t i = 0; i < Count; ++i) {
      const TTrainingTask& Task = Tasks[First + i];
      const TSeriesInput& Series = *Task.Series;
      TNeuralNetExtended& Net = *Nets[i];
      try {
        Net.ResetNetwork();
        Net.AddLayer(0);  // loading the learning data needs a layer
        TDecomposition Decomposition;
        Prepared[i].Shift = DecimalShift(Series.Prices);
        PrepareLearning(Net, LearningFileLines(LearningSeries(Series.Prices, Series.Settings.Smooth, Decomposition),
                                               Prepared[i].Shift));
        Jobs.push_back(TeachJobOf(Net, Task.Stream));
        Taught[i] = Jobs.size() - 1;
      } catch (...) {
        Prepared[i].Error = std::current_exception();
      }
    }

    auto Teacher = std::make_unique<TBatchTeacher>();
    Teacher->SetThreadCount(FThreadCount);
    // The raw pointer lets Teach run outside the lock, while FTeacher is handed over under the
    // lock so the progress readers see it.
    TBatchTeacher* Teaching = Teacher.get();
    {
      const std::lock_guard Lock(FLock);
      FTeacher = std::move(Teacher);
    }
    const std::vector<TTeachResult> Results = Teaching->Teach(Jobs, Stop);
    const bool Stopped = Stop.stop_requested();
    {
      const std::lock_guard Lock(FLock);
      FEpochsBefore += Stopped ? Teaching->EpochsDone() : static_cast<long long>(Count) * LearningEpochs;
      FTeacher.reset();
    }
    // Stopping discards every slice, including those already finished.
    if (Stopped) return std::nullopt;

    for (std::size_t i = 0; i < Count; ++i) {
      const TTrainingTask& Task = Tasks[First + i];
      const TSeriesInput& Series = *Task.Series;
      TTraining& T = Trainings[First + i];
      if (Prepared[i].Error) {
        T.Error = Prepared[i].Error;
        continue;
      }
      const TTeachResult& Result = Results[Taught[i]];
      try {
        TNeuralNetExtended& Net = *Nets[i];
        ApplyTeachResult(Result, Net);
        T.Predicted = PredictNext(Net, Series.Newest, Prepared[i].Shift);
        TVector Chart = Series.Prices;
        Chart.push_back(T.Predicted);
        // This is a copy, so the weighing goes on from the teaching's own draws without touching
        // the task's stream.
        TRandomStream Stream = Result.Random;  // the weighing draws where teaching left off
        T.Decision = JudgeSeries(Chart, Net.MaxTestErrorValue(), Series.Last, Series.Settings, *Series.Rule, Stream)
                         .Decision;
      } catch (...) {
        T.Error = std::current_exception();
      }
    }
  }
  return Trainings;
}

// ---------------------------------------------------------------------------------------
// Consensus

TConsensus ConsensusOf(std::span<const TTraining> Trainings) {
  TConsensus C;
  std::vector<double> Predicted;
  double Buy = 0, Sell = 0;
  for (const TTraining& T : Trainings) {
    if (T.Error) continue;
    const int Kind = T.Decision.Kind;
    // A kind outside Buy..NoTrade is not counted, yet its price and percentages still count toward
    // Runs and the means.
    if (Kind >= SignalKind::Buy && Kind <= SignalKind::NoTrade) ++C.Count[static_cast<std::size_t>(Kind)];
    Predicted.push_back(T.Predicted);
    Buy += T.Decision.Buy;
    Sell += T.Decision.Sell;
  }
  C.Runs = static_cast<int>(Predicted.size());
  if (C.Runs == 0) return C;
  const int Most = *std::max_element(C.Count.begin(), C.Count.end());
  const auto Leaders = std::count(C.Count.begin(), C.Count.end(), Most);
  // If two kinds tie for the most, as in counts {4, 4, 2}, the result is NoTrade. Otherwise it is
  // the index of the largest count.
  C.Kind = Leaders > 1 ? SignalKind::NoTrade : static_cast<int>(std::find(C.Count.begin(), C.Count.end(), Most) - C.Count.begin());
  std::sort(Predicted.begin(), Predicted.end());
  const std::size_t Middle = Predicted.size() / 2;
  // An even number of prices averages the middle two: {1, 3, 5, 7} gives (3 + 5) / 2 = 4.
  C.Predicted = Predicted.size() % 2 ? Predicted[Middle] : (Predicted[Middle - 1] + Predicted[Middle]) / 2;
  C.Buy = static_cast<float>(Buy / C.Runs);
  C.Sell = static_cast<float>(Sell / C.Runs);
  return C;
}

TDecision ConsensusDecision(const TConsensus& Consensus, double Last, const TSignalSettings& Settings,
                            const TSeriesRule& Rule) {
  TDecision D;
  D.Kind = Consensus.Kind;
  D.Buy = Consensus.Buy;
  D.Sell = Consensus.Sell;
  // Only the levels are computed; kind and percentages come from the consensus as they stand.
  SetLevels(D, Last, Settings, Rule);
  return D;
}

std::string ConsensusText(const TConsensus& C) {
  const std::string Of = " of " + std::to_string(C.Runs) + " trainings";
  const int Most = *std::max_element(C.Count.begin(), C.Count.end());
  std::vector<std::string> Leaders;
  for (int Kind = SignalKind::Buy; Kind <= SignalKind::NoTrade; ++Kind)
    if (C.Count[static_cast<std::size_t>(Kind)] == Most) Leaders.push_back(SignalKindName(Kind));
  // With no runs every count is 0, so all kinds tie. The text is then the default kind "in 0 of 0
  // trainings".
  if (C.Runs == 0 || Leaders.size() == 1) return std::string(SignalKindName(C.Kind)) + " in " + std::to_string(Most) + Of;
  std::string Names = Leaders.front();
  // Leaders are joined as "A, B and C": commas between them, and "and" before the last.
  for (std::size_t i = 1; i < Leaders.size(); ++i) Names += (i + 1 == Leaders.size() ? " and " : ", ") + Leaders[i];
  return std::string(SignalKindName(SignalKind::NoTrade)) + ": " + Names + " in " + std::to_string(Most) + Of + " each";
}

}  // namespace qv
