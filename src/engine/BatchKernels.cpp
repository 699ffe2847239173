// The batch teacher's kernels: the same lock-step teaching of a group of jobs compiled for
// each vector unit, and the choice of the unit when the program runs. The build stays
// portable: only these functions are compiled for the wider units, and they run only on a
// processor that has them.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/BatchGroup.h"
#include "engine/LaneExp.h"
#include "engine/NetworkBlock.h"
#include "engine/NeuralBaseComp.h"
#include "rtl/Exceptions.h"

namespace qv::detail {

namespace {

// Writes lane l of the group's state into a job's result.
template <class TBlock>
void StoreLane(const TBlock& B, int l, const std::vector<TVectorInt>& Orders, const TTeachJob& Job, TTeachResult& Out) {
  Out.Weights.resize(BatchWeightCount);
  Out.PrevDeltaWeights.resize(BatchWeightCount);
  for (int k = 0; k < BatchWeightCount; ++k) {
    Out.Weights[static_cast<std::size_t>(k)] = B.W[k][l];
    Out.PrevDeltaWeights[static_cast<std::size_t>(k)] = B.P[k][l];
  }
  Out.Outputs.resize(BatchNeuronCount);
  Out.Deltas.resize(BatchNeuronCount - BatchLayerSizes[0]);
  for (int k = 0; k < BatchNeuronCount; ++k) Out.Outputs[static_cast<std::size_t>(k)] = B.Y[k][l];
  for (int k = BatchLayerSizes[0]; k < BatchNeuronCount; ++k)
    Out.Deltas[static_cast<std::size_t>(k - BatchLayerSizes[0])] = B.D[k][l];
  Out.PatternOrder = Orders[static_cast<std::size_t>(l)];
  if (!Out.PatternOrder.empty()) Out.TargetOutputs = Job.OutputPatterns[static_cast<std::size_t>(Out.PatternOrder.back())];
}

template <int N>
QV_INLINE void TeachLanes(const TBatchGroup& G, const TBatchControl& C) {
  using R = TLanes<N>;
  using TBlock = TNetworkBlock<R, 4, 4, 4, 1>;
  static_assert(TBlock::Weights == BatchWeightCount && TBlock::Neurons == BatchNeuronCount);
  constexpr int Columns = TBlock::Inputs + TBlock::Outputs;
  const int Real = static_cast<int>(G.Results.size());
  const int Patterns = G.PatternCount;

  auto B = std::make_unique<TBlock>();
  std::vector<TRandomStream> Streams(N);
  R Alpha, Eta, Mu, Threshold;
  // The lanes' starting weights, drawn as InitWeights draws them, and the reseed before
  // the first epoch, as in Teach.
  for (int l = 0; l < N; ++l) {
    const TTeachJob& Job = *G.Jobs[static_cast<std::size_t>(l)];
    TRandomStream& S = Streams[static_cast<std::size_t>(l)] = Job.Random;
    if (Job.Weights.empty()) S.Randomize();
    for (int k = 0; k < BatchWeightCount; ++k) {
      const auto K = static_cast<std::size_t>(k);
      B->W[k].Set(l, Job.Weights.empty() ? S.Random() : Job.Weights[K]);
      B->P[k].Set(l, Job.Weights.empty() || Job.PrevDeltaWeights.empty() ? 0.0 : Job.PrevDeltaWeights[K]);
    }
    for (int k = 0; k < BatchNeuronCount; ++k) {
      B->Y[k].Set(l, 0);
      B->D[k].Set(l, 0);
    }
    S.Randomize();
    Alpha.Set(l, Job.Alpha);
    Eta.Set(l, Job.TeachRate);
    Mu.Set(l, Job.Momentum);
    Threshold.Set(l, Job.IdentThreshold);
  }

  std::vector<TVectorInt> Orders(N);
  std::vector<R> Steps(static_cast<std::size_t>(Patterns) * Columns);
  std::vector<char> Active(N, 1);
  R MaxError = R::Splat(0), ErrorSum = R::Splat(0), MidError = R::Splat(0), Identified = R::Splat(0);
  int Epoch = G.FirstEpoch;
  bool Cancelled = false;
  const auto Exp = [](const R& X) __attribute__((always_inline)) { return LaneExp(X); };

  for (; Epoch <= G.EpochCount; ++Epoch) {
    if (C.Stop.stop_requested()) {
      Cancelled = true;
      break;
    }
    // Each lane's order for this epoch, its patterns laid out lane by lane in that order.
    for (int l = 0; l < N; ++l) {
      TVectorInt& Order = Orders[static_cast<std::size_t>(l)];
      ShufflePatternOrder(Order, Patterns, Streams[static_cast<std::size_t>(l)]);
      const TTeachJob& Job = *G.Jobs[static_cast<std::size_t>(l)];
      for (int p = 0; p < Patterns; ++p) {
        const auto r = static_cast<std::size_t>(Order[static_cast<std::size_t>(p)]);
        R* Step = &Steps[static_cast<std::size_t>(p) * Columns];
        for (int i = 0; i < TBlock::Inputs; ++i) Step[i].Set(l, Job.InputPatterns[r][static_cast<std::size_t>(i)]);
        for (int i = 0; i < TBlock::Outputs; ++i)
          Step[TBlock::Inputs + i].Set(l, Job.OutputPatterns[r][static_cast<std::size_t>(i)]);
      }
    }
    ErrorSum = R::Splat(0);
    Identified = R::Splat(0);
    for (int p = 0; p < Patterns; ++p) {
      const R* Step = &Steps[static_cast<std::size_t>(p) * Columns];
      const R E = B->Present(Step, Step + TBlock::Inputs, Alpha, Eta, Mu, Exp);
      Identified = Identified + Select(E < Threshold, R::Splat(1), R::Splat(0));
      ErrorSum = ErrorSum + E;
      MaxError = p == 0 ? E : Select(E > MaxError, E, MaxError);
    }
    MidError = ErrorSum / static_cast<double>(Patterns);

    // A lane whose figures are no longer finite fails as Teach would, alone.
    int Live = 0;
    for (int l = 0; l < Real; ++l) {
      if (!Active[static_cast<std::size_t>(l)]) continue;
      try {
        CheckFinite(MaxError[l]);
        CheckFinite(ErrorSum[l]);
        ++Live;
      } catch (const Exception&) {
        TTeachResult& Out = *G.Results[static_cast<std::size_t>(l)];
        StoreLane(*B, l, Orders, *G.Jobs[static_cast<std::size_t>(l)], Out);
        Out.Status = TTeachStatus::Failed;
        Out.Error = std::current_exception();
        Out.CurrentEpoch = Epoch;
        Out.EpochMaxTeachError = MaxError[l];
        Out.EpochMidTeachError = MidError[l];
        Out.TeachErrorSum = ErrorSum[l];
        Out.TeachIdentified = static_cast<int>(Identified[l]);
        Out.Random = Streams[static_cast<std::size_t>(l)];
        Active[static_cast<std::size_t>(l)] = 0;
      }
    }
    C.EpochsDone->fetch_add(Live, std::memory_order_relaxed);
    if (Live == 0) return;
  }

  for (int l = 0; l < Real; ++l) {
    if (!Active[static_cast<std::size_t>(l)]) continue;
    TTeachResult& Out = *G.Results[static_cast<std::size_t>(l)];
    StoreLane(*B, l, Orders, *G.Jobs[static_cast<std::size_t>(l)], Out);
    Out.Status = Cancelled ? TTeachStatus::Cancelled : TTeachStatus::Taught;
    Out.CurrentEpoch = Epoch;
    if (Epoch > G.FirstEpoch) {  // figures of the last epoch taught; none when none was
      Out.EpochMaxTeachError = MaxError[l];
      Out.EpochMidTeachError = MidError[l];
      Out.TeachErrorSum = ErrorSum[l];
      Out.TeachIdentified = static_cast<int>(Identified[l]);
    }
    Out.Random = Streams[static_cast<std::size_t>(l)];
  }
}

#if defined(__x86_64__) || defined(__i386__)
#define QV_TARGET(Features) __attribute__((target(Features)))
#else
#define QV_TARGET(Features)
#endif

void TeachSse2(const TBatchGroup& G, const TBatchControl& C) { TeachLanes<4>(G, C); }
// Four lanes on AVX2, one register each: with eight, a presentation's values outgrow the
// unit's sixteen registers and pass through memory, which made it slower than SSE2.
QV_TARGET("avx2") void TeachAvx2(const TBatchGroup& G, const TBatchControl& C) { TeachLanes<4>(G, C); }
QV_TARGET("avx512f") void TeachAvx512(const TBatchGroup& G, const TBatchControl& C) { TeachLanes<16>(G, C); }
// Eight lanes, one register each, for the last few jobs of a batch: a group costs the same
// whether its lanes hold jobs or repeat the last one, and eight cost half of sixteen.
QV_TARGET("avx512f") void TeachAvx512Narrow(const TBatchGroup& G, const TBatchControl& C) { TeachLanes<8>(G, C); }

}  // namespace

void TeachGroup(TVectorWidth Width, const TBatchGroup& Group, const TBatchControl& Control) {
  switch (Width) {
    case TVectorWidth::Avx512:
      return Group.Jobs.size() <= NarrowAvx512Lanes ? TeachAvx512Narrow(Group, Control) : TeachAvx512(Group, Control);
    case TVectorWidth::Avx2: return TeachAvx2(Group, Control);
    default: return TeachSse2(Group, Control);
  }
}

int GroupLanes(TVectorWidth Width, std::size_t Jobs) {
  return Width == TVectorWidth::Avx512 && Jobs <= NarrowAvx512Lanes ? static_cast<int>(NarrowAvx512Lanes) : LanesOf(Width);
}

}  // namespace qv::detail

namespace qv {

std::vector<TVectorWidth> SupportedVectorWidths() {
  std::vector<TVectorWidth> Widths{TVectorWidth::Sse2};
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) Widths.push_back(TVectorWidth::Avx2);
  if (__builtin_cpu_supports("avx512f")) Widths.push_back(TVectorWidth::Avx512);
#endif
  return Widths;
}

const char* VectorWidthName(TVectorWidth Width) {
  switch (Width) {
    case TVectorWidth::Sse2: return "SSE2";
    case TVectorWidth::Avx2: return "AVX2";
    case TVectorWidth::Avx512: return "AVX-512";
    default: return "widest";
  }
}

int LanesOf(TVectorWidth Width) {
  switch (Width) {
    case TVectorWidth::Sse2: return 4;
    case TVectorWidth::Avx2: return 4;
    case TVectorWidth::Avx512: return 16;
    default: return LanesOf(SupportedVectorWidths().back());
  }
}

}  // namespace qv
