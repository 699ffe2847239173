// The batch teacher: many independent networks of the calculator's shape (4-4-4-1) taught
// at once, one network per lane of the widest vector unit the processor has, the groups of
// lanes spread over the cores. A job gives the same bits alone or in a full batch, on every
// vector width and on any core; it agrees with a network's own Teach except for the
// exponential (see LaneExp.h), which moves a weight by far less than 1e-9 over 10 000 epochs.
#pragma once

#include <array>
#include <atomic>
#include <exception>
#include <span>
#include <stop_token>
#include <vector>

#include "engine/NeuralBaseTypes.h"
#include "rtl/Random.h"

namespace qv {

class TNeuralNetBP;

/// Layer sizes of every network the batch teacher teaches.
inline constexpr std::array<int, 4> BatchLayerSizes{4, 4, 4, 1};
/// Weights of such a network: layer by layer, each neuron's input weights, then its bias.
inline constexpr int BatchWeightCount = 4 * 5 + 4 * 5 + 1 * 5;
/// Its neurons, the input layer included.
inline constexpr int BatchNeuronCount = 4 + 4 + 4 + 1;

/// One network to teach, with everything Teach would read from it.
struct TTeachJob {
  TMatrixFloat InputPatterns;   // one row of 4 inputs per pattern, in the neuron scale
  TMatrixFloat OutputPatterns;  // one row of 1 target per pattern, in the neuron scale
  int EpochCount = 10000;       // the last epoch taught
  double TeachRate = 0.1;
  double Momentum = 0.9;
  double Alpha = 1;
  double IdentThreshold = 0;    // error below which a pattern counts as identified
  /// Starting weights (BatchWeightCount, in the order above). Empty: drawn from Random as a
  /// fresh Teach draws them (reseed, one draw per weight), starting at epoch 1.
  TVectorFloat Weights;
  TVectorFloat PrevDeltaWeights;  // with given weights: their last changes (empty: 0)
  int FirstEpoch = 1;             // with given weights: the epoch to go on from
  /// The job's own stream: the initial weights and every epoch's pattern order are drawn
  /// from it in the order a network's Teach draws them from the program's stream.
  TRandomStream Random;
};

enum class TTeachStatus {
  Taught,     // every epoch taught
  Failed,     // an error stopped this job (Error says which); the figures are those reached
  Cancelled,  // the stop request came first; the figures are those reached
};

/// What teaching left of one job, as Teach leaves it in a network.
struct TTeachResult {
  TTeachStatus Status = TTeachStatus::Failed;
  std::exception_ptr Error;          // Failed: the error Teach would have raised
  TVectorFloat Weights;              // BatchWeightCount weights
  TVectorFloat PrevDeltaWeights;     // their last changes
  TVectorFloat Outputs;              // every neuron's output after the last presentation, inputs first
  TVectorFloat Deltas;               // every neuron's delta beyond the input layer
  TVectorFloat TargetOutputs;        // targets of the last pattern presented
  TVectorInt PatternOrder;           // the last epoch's order
  int CurrentEpoch = 0;              // EpochCount + 1 when taught; else the epoch it stopped in
  double EpochMaxTeachError = 0;
  double EpochMidTeachError = 0;
  double TeachErrorSum = 0;
  int TeachIdentified = 0;
  TRandomStream Random;              // the job's stream after teaching: go on drawing from here
};

/// The vector units the teacher can compile for. A job's bits do not depend on the unit.
enum class TVectorWidth { Widest, Sse2, Avx2, Avx512 };

/// The units this processor can run, narrowest first (never empty).
std::vector<TVectorWidth> SupportedVectorWidths();
/// The name of a unit ("SSE2", "AVX2", "AVX-512"; "widest" for Widest).
const char* VectorWidthName(TVectorWidth Width);
/// Networks taught together in one of the widest groups on that unit (its lanes).
int LanesOf(TVectorWidth Width);
/// The threads a batch is taught on for a chosen count: Chosen, or every core for 0.
int TeachingThreads(int Chosen);

/// Teaches jobs in parallel. Teach may be called from any thread; JobsDone and EpochsDone
/// may be read from any other thread while it runs. One Teach at a time per teacher.
class TBatchTeacher {
public:
  /// Threads to use; 0 (the default) uses every core.
  void SetThreadCount(int Count) { FThreadCount = Count < 0 ? 0 : Count; }
  int ThreadCount() const { return FThreadCount; }
  /// The vector unit to use; Widest (the default) picks the widest this processor has. A
  /// unit the processor lacks falls back to the widest it has.
  void SetVectorWidth(TVectorWidth Width) { FWidth = Width; }
  TVectorWidth VectorWidth() const;

  /// Teaches every job and returns one result per job, in the order of Jobs. A job that
  /// cannot be taught (no patterns, rows or weights of the wrong length) or whose figures
  /// stop being finite fails alone. Stop ends every job within one epoch (well under a
  /// millisecond) as Cancelled. No user code runs while teaching.
  std::vector<TTeachResult> Teach(std::span<const TTeachJob> Jobs, std::stop_token Stop = {});

  int JobsDone() const { return FJobsDone.load(std::memory_order_relaxed); }
  long long EpochsDone() const { return FEpochsDone.load(std::memory_order_relaxed); }  // over all jobs
  long long EpochsTotal() const { return FEpochsTotal.load(std::memory_order_relaxed); }

private:
  int FThreadCount = 0;
  TVectorWidth FWidth = TVectorWidth::Widest;
  std::atomic<int> FJobsDone{0};
  std::atomic<long long> FEpochsDone{0};
  std::atomic<long long> FEpochsTotal{0};
};

/// A job that teaches Net as its Teach would: its teaching patterns and settings; with
/// ContinueTeach set, its current weights, last changes and epoch; otherwise weights drawn
/// from Stream. Raises an engine error when Net is not a built 4-4-4-1 network of logistic
/// neurons whose class keeps the standard teaching steps, or has no patterns. Stop
/// criteria of a descendant are not part of a job: it teaches to the epoch limit.
TTeachJob TeachJobOf(const TNeuralNetBP& Net, const TRandomStream& Stream);

/// Writes a job's result into a network of the job's shape as Teach would have left it
/// (weights, last changes, outputs, deltas, targets, order, epoch and figures), and runs
/// its test patterns once as the last epoch would have. Then raises the job's error, if any.
void ApplyTeachResult(const TTeachResult& Result, TNeuralNetBP& Net);

}  // namespace qv
