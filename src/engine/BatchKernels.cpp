// The batch teacher's kernels: the same lock-step teaching of a group of jobs compiled for
// each vector unit, and the choice of the unit when the program runs. The build stays
// portable: only these functions are compiled for the wider units, and they run only on a
// processor that has them.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/BatchGroup.h"
#include "engine/LaneExp.h"
#include "engine/LaneStreams.h"
#include "engine/NetworkBlock.h"
#include "engine/NeuralBaseComp.h"
#include "rtl/Exceptions.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QV_TARGET(Features) __attribute__((target(Features)))
#define QV_X86 1
#else
#define QV_TARGET(Features)
#define QV_X86 0
#endif

namespace qv::detail {

namespace {

// Lanes of R a register of the unit holds.
template <class R> inline constexpr int RegisterLanes = R::Count;
template <class L, class H> inline constexpr int RegisterLanes<TLanePair<L, H>> = RegisterLanes<L>;

// Out[l] = Table[Index[l]] for every lane, through TGather.
template <class TGather, int N>
QV_INLINE void GatherLanes(const double* Table, const std::int64_t* Index, TLanes<N>& Out) {
  typename TLanes<N>::TIntVector Lanes;
  __builtin_memcpy(&Lanes, Index, sizeof Lanes);
  TGather::Gather(Table, Lanes, Out);
}
template <class TGather, class L, class H>
QV_INLINE void GatherLanes(const double* Table, const std::int64_t* Index, TLanePair<L, H>& Out) {
  GatherLanes<TGather>(Table, Index, Out.Lo);
  GatherLanes<TGather>(Table, Index + L::Count, Out.Hi);
}

// Out[c][l] = Rows[Index[l] + c] for the Columns columns of each lane's row.
template <class TGather, int Columns, int N>
QV_INLINE void GatherRows(const double* Rows, const std::int64_t* Index, TLanes<N> (&Out)[Columns]) {
  if constexpr (requires { TGather::template Rows<Columns>(Rows, Index, Out); }) {
    TGather::template Rows<Columns>(Rows, Index, Out);
  } else {
    #pragma GCC unroll 8
    for (int c = 0; c < Columns; ++c) GatherLanes<TGather>(Rows + c, Index, Out[c]);
  }
}
template <class TGather, int Columns, class L, class H>
QV_INLINE void GatherRows(const double* Rows, const std::int64_t* Index, TLanePair<L, H> (&Out)[Columns]) {
  L Lo[Columns];
  H Hi[Columns];
  GatherRows<TGather>(Rows, Index, Lo);
  GatherRows<TGather>(Rows, Index + L::Count, Hi);
  #pragma GCC unroll 8
  for (int c = 0; c < Columns; ++c) Out[c] = {Lo[c], Hi[c]};
}

// A group of jobs taught in lock step, one per lane of R, in the steps of an epoch. Every
// member is inlined into the kernel of one vector unit; TGather picks a value per lane out
// of a table (the exponential's, the lanes' patterns) on that unit.
template <class R, class TGather>
class TLaneGroup {
public:
  static constexpr int N = R::Count;
  using TBlock = TNetworkBlock<R, 4, 4, 4, 1>;
  static_assert(TBlock::Weights == BatchWeightCount && TBlock::Neurons == BatchNeuronCount);
  static constexpr int Columns = TBlock::Inputs + TBlock::Outputs;  // of a pattern's row

  /// Every lane's starting weights and settings, its patterns and its stream ready for the
  /// first epoch. The group must hold one job per lane.
  QV_INLINE explicit TLaneGroup(const TBatchGroup& G)
      : FGroup(G), FPatterns(G.PatternCount), FReal(static_cast<int>(G.Results.size())) {
    if (G.Jobs.size() != static_cast<std::size_t>(N) || FReal < 1 || FReal > N)
      throw std::logic_error("a batch group does not fit the kernel's lanes");
    FBlock = std::make_unique<TBlock>();
    FRows.resize(static_cast<std::size_t>(FReal) * RowsOfLane());
    FPlaces = std::make_unique<TPlaces[]>(static_cast<std::size_t>(FPatterns));
    FInOrder = std::make_unique<TPlaces[]>(static_cast<std::size_t>(FPatterns));
    FDrawn = std::make_unique<TPlaces[]>(static_cast<std::size_t>(FPatterns));
    for (int l = 0; l < N; ++l) StartLane(l);
    for (int p = 0; p < FPatterns; ++p)
      for (int l = 0; l < N; ++l) FInOrder[p].Row[l] = FFirstRow[l] + static_cast<std::int64_t>(p) * Columns;
  }

  /// Each lane's pattern order for the next epoch, drawn from its stream as a network's
  /// Teach draws it (ShufflePatternOrder), kept as where each lane's pattern of each place
  /// starts in the rows. The lanes beyond the jobs draw from the last job's stream.
  QV_INLINE void Shuffle() {
    // Every lane's draws at once; a lane whose draw falls where RandomInt may draw again (at
    // most one draw in 10^8) sends the whole epoch's shuffle through each lane's own RandomInt.
    const TStreams Before = FLaneStreams;
    typename TStreams::TRedraw Redraw{};
    ShuffleRows([&](int Range, std::int64_t* Drawn) __attribute__((always_inline)) {
      FLaneStreams.RandomInt(Range, Drawn, Redraw);
    });
    if (TStreams::AnyRedraw(Redraw)) [[unlikely]] {
      FLaneStreams = Before;
      TRandomStream Streams[N];
      for (int l = 0; l < N; ++l) FLaneStreams.Get(l, Streams[l]);
      ShuffleRows([&](int Range, std::int64_t* Drawn) {
        for (int l = 0; l < N; ++l) Drawn[l] = Streams[l].RandomInt(Range);
      });
      for (int l = 0; l < N; ++l) FLaneStreams.Set(l, Streams[l]);
    }
    FShuffled = true;
  }

  /// Presents every pattern in the epoch's order (propagate, error, deltas, adjust) and
  /// counts the epoch's figures.
  QV_INLINE void Present() {
    const auto Exp = [](const R& X) __attribute__((always_inline)) { return LaneExp<R, TGather>(X); };
    // Local copies: the block's stores could otherwise change the members for all the
    // compiler knows, and every presentation would load them again.
    const R Alpha = FAlpha, Eta = FEta, Mu = FMu, Threshold = FThreshold;
    TBlock& B = *FBlock;
    R Identified = R::Splat(0), ErrorSum = R::Splat(0), MaxError = R::Splat(0);
    for (int p = 0; p < FPatterns; ++p) {
      // The pattern is picked out of each lane's rows here: laying the whole epoch's
      // patterns out lane by lane beforehand measured slower.
      R Pattern[Columns];
      GatherRows<TGather>(FRows.data(), FPlaces[p].Row, Pattern);
      const R E = B.Present(Pattern, Pattern + TBlock::Inputs, Alpha, Eta, Mu, Exp);
      rule::CountPatternError(E, Threshold, p, Identified, ErrorSum, MaxError);
    }
    FIdentified = Identified;
    FErrorSum = ErrorSum;
    FMaxError = MaxError;
  }

  /// Fails the lanes whose figures stopped being finite in Epoch, as Teach would, alone;
  /// returns how many lanes with a job go on.
  QV_INLINE int FailNonFinite(int Epoch) {
    int Live = 0;
    for (int l = 0; l < FReal; ++l) {
      if (!FActive[l]) continue;
      try {
        CheckFinite(FMaxError[l]);
        CheckFinite(FErrorSum[l]);
        ++Live;
      } catch (const Exception&) {
        TTeachResult& Out = StoreLane(l, TTeachStatus::Failed, Epoch);
        Out.Error = std::current_exception();
        FActive[l] = false;
      }
    }
    return Live;
  }

  /// Writes every lane still going into its job's result: Status, reached in Epoch.
  QV_INLINE void Store(TTeachStatus Status, int Epoch) {
    for (int l = 0; l < FReal; ++l)
      if (FActive[l]) StoreLane(l, Status, Epoch);
  }

private:
  // Where each lane's pattern of one place in the epoch's order starts in FRows.
  struct alignas(64) TPlaces {
    std::int64_t Row[N];
  };
  using TStreams = TLaneStreams<N, RegisterLanes<R>>;

  // Fisher-Yates over each lane's rows, from the patterns in order: Draw(Range, Drawn) sets
  // every lane's uniform draw below Range. The epoch's draws come first, so that the
  // streams stay in registers while they are drawn.
  template <class TDraw>
  QV_INLINE void ShuffleRows(TDraw&& Draw) {
    for (int i = FPatterns - 1; i > 0; --i) Draw(i + 1, FDrawn[i].Row);
    std::memcpy(FPlaces.get(), FInOrder.get(), static_cast<std::size_t>(FPatterns) * sizeof(TPlaces));
    for (int i = FPatterns - 1; i > 0; --i)
      for (int l = 0; l < N; ++l) std::swap(FPlaces[i].Row[l], FPlaces[FDrawn[i].Row[l]].Row[l]);
  }

  std::size_t RowsOfLane() const { return static_cast<std::size_t>(FPatterns) * Columns; }
  std::int64_t RowAt(int l, int Pattern) const {
    return static_cast<std::int64_t>(l) * static_cast<std::int64_t>(RowsOfLane()) + static_cast<std::int64_t>(Pattern) * Columns;
  }

  // Lane l's starting weights, drawn as InitWeights draws them, its settings and its
  // patterns; then the reseed before the first epoch, as in Teach.
  QV_INLINE void StartLane(int l) {
    const TTeachJob& Job = *FGroup.Jobs[static_cast<std::size_t>(l)];
    TRandomStream& S = FStreams[l] = Job.Random;
    FFirstRow[l] = RowAt(std::min(l, FReal - 1), 0);
    const bool Drawn = Job.Weights.empty();
    if (Drawn) S.Randomize();
    for (int k = 0; k < BatchWeightCount; ++k) {
      const auto K = static_cast<std::size_t>(k);
      FBlock->W[k].Set(l, Drawn ? S.Random() : Job.Weights[K]);
      FBlock->P[k].Set(l, Drawn || Job.PrevDeltaWeights.empty() ? 0.0 : Job.PrevDeltaWeights[K]);
    }
    for (int k = 0; k < BatchNeuronCount; ++k) {
      FBlock->Y[k].Set(l, 0);
      FBlock->D[k].Set(l, 0);
    }
    S.Randomize();
    FLaneStreams.Set(l, S);
    FAlpha.Set(l, Job.Alpha);
    FEta.Set(l, Job.TeachRate);
    FMu.Set(l, Job.Momentum);
    FThreshold.Set(l, Job.IdentThreshold);
    if (l >= FReal) return;  // its patterns are the last job's
    FActive[l] = true;
    for (int r = 0; r < FPatterns; ++r) {
      double* Row = &FRows[static_cast<std::size_t>(RowAt(l, r))];
      const auto From = static_cast<std::size_t>(r);
      std::memcpy(Row, Job.InputPatterns[From].data(), TBlock::Inputs * sizeof(double));
      std::memcpy(Row + TBlock::Inputs, Job.OutputPatterns[From].data(), TBlock::Outputs * sizeof(double));
    }
  }

  // Writes lane l into its job's result and returns it.
  QV_INLINE TTeachResult& StoreLane(int l, TTeachStatus Status, int Epoch) {
    const TBlock& B = *FBlock;
    TTeachResult& Out = *FGroup.Results[static_cast<std::size_t>(l)];
    const TTeachJob& Job = *FGroup.Jobs[static_cast<std::size_t>(l)];
    Out.Status = Status;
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
    Out.CurrentEpoch = Epoch;
    Out.PatternOrder.clear();
    if (FShuffled) {  // the order and figures of the last epoch taught; none when none was
      for (int p = 0; p < FPatterns; ++p)
        Out.PatternOrder.push_back(static_cast<int>((FPlaces[p].Row[l] - FFirstRow[l]) / Columns));
      Out.TargetOutputs = Job.OutputPatterns[static_cast<std::size_t>(Out.PatternOrder.back())];
      Out.EpochMaxTeachError = FMaxError[l];
      Out.EpochMidTeachError = rule::MeanError(FErrorSum, FPatterns)[l];
      Out.TeachErrorSum = FErrorSum[l];
      Out.TeachIdentified = static_cast<int>(FIdentified[l]);
    }
    Out.Random = FStreams[l];
    FLaneStreams.Get(l, Out.Random);
    return Out;
  }

  const TBatchGroup& FGroup;
  const int FPatterns;
  const int FReal;                        // lanes that hold a job; the rest repeat the last one
  std::unique_ptr<TBlock> FBlock;         // every lane's weights, last changes, outputs, deltas
  R FAlpha, FEta, FMu, FThreshold;        // every lane's settings
  TRandomStream FStreams[N];              // every lane's stream as it started (seed, reseeds)
  TStreams FLaneStreams;                  // every lane's stream as it stands
  std::int64_t FFirstRow[N];              // where each lane's first pattern starts in FRows
  std::vector<double> FRows;              // every job's patterns, a row of Columns each
  bool FShuffled = false;                 // an epoch's order was drawn
  std::unique_ptr<TPlaces[]> FPlaces;     // the epoch's order: each lane's row at each place
  std::unique_ptr<TPlaces[]> FInOrder;    // each lane's rows in pattern order
  std::unique_ptr<TPlaces[]> FDrawn;      // each lane's draws of the epoch, by place
  R FIdentified, FErrorSum, FMaxError;    // the figures of the last epoch taught
  bool FActive[N] = {};                   // the lane holds a job that goes on
};

// Teaches a group of jobs, one per lane of R, epoch by epoch, until every lane is taught,
// has failed or the stop is requested.
template <class R, class TGather>
QV_INLINE void TeachLanes(const TBatchGroup& G, const TBatchControl& C) {
  TLaneGroup<R, TGather> Group(G);
  int Epoch = G.FirstEpoch;
  for (; Epoch <= G.EpochCount; ++Epoch) {
    if (C.Stop.stop_requested()) return Group.Store(TTeachStatus::Cancelled, Epoch);
    Group.Shuffle();
    Group.Present();
    const int Live = Group.FailNonFinite(Epoch);
    C.EpochsDone->fetch_add(Live, std::memory_order_relaxed);
    if (Live == 0) return;
  }
  Group.Store(TTeachStatus::Taught, Epoch);
}

#if QV_X86
// The parts of ExpTable as 16-bit words: Word[w][j] is word w of entry j.
struct alignas(64) TExpWordPart {
  std::uint16_t Word[4][64];
};
struct TExpWords {
  TExpWordPart Hi, Lo;
};
constexpr TExpWords ExpWords = [] {
  TExpWords Words{};
  for (int j = 0; j < 64; ++j)
    for (int w = 0; w < 4; ++w) {
      Words.Hi.Word[w][j] = static_cast<std::uint16_t>(std::bit_cast<std::uint64_t>(ExpTable[j].Hi) >> (16 * w));
      Words.Lo.Word[w][j] = static_cast<std::uint16_t>(std::bit_cast<std::uint64_t>(ExpTable[j].Lo) >> (16 * w));
    }
  return Words;
}();

// Picking values out of tables on AVX-512 (with its 16-bit word steps, AVX512BW): the
// pattern rows loaded a row at a time; the exponential's table, whose 64 entries fit in
// eight registers a part, through permutes of its 16-bit words (a gather of each part took
// 10 % longer a presentation, permutes of doubles 3 % longer). Not forced inline: the
// compilers inline these into the AVX-512 kernels only, whose unit they need.
struct TGatherAvx512 {
  template <class I>
  QV_TARGET("avx512f,avx512bw") static inline void Gather(const double* Table, const I& Index, TLanes<8>& Out) {
    __m512i Lanes;
    __builtin_memcpy(&Lanes, &Index, sizeof Lanes);
    const __m512d Values = _mm512_mask_i64gather_pd(_mm512_setzero_pd(), 0xFF, Lanes, Table, 8);
    __builtin_memcpy(&Out.V, &Values, sizeof Values);
  }

  /// The four inputs and the target of the rows of eight lanes (Rows[Index[l] + c]): the
  /// inputs loaded a row at a time and turned into columns by permutes, which costs fewer
  /// steps than a gather a column (4 % of a presentation); the targets gathered.
  template <int Columns>
  QV_TARGET("avx512f,avx512bw") static inline void Rows(const double* Rows, const std::int64_t* Index, TLanes<8> (&Out)[Columns])
    requires(Columns == 5)
  {
    // T[i]: the inputs of rows i and i + 4; U: those of rows i and i + 1 interleaved; then
    // each column takes two of each half of two of them.
    using V = TLanes<8>::TVector;
    const V T0 = RowPair(Rows, Index, 0), T1 = RowPair(Rows, Index, 1), T2 = RowPair(Rows, Index, 2), T3 = RowPair(Rows, Index, 3);
    const V U0 = __builtin_shufflevector(T0, T1, 0, 8, 2, 10, 4, 12, 6, 14), U1 = __builtin_shufflevector(T0, T1, 1, 9, 3, 11, 5, 13, 7, 15);
    const V U2 = __builtin_shufflevector(T2, T3, 0, 8, 2, 10, 4, 12, 6, 14), U3 = __builtin_shufflevector(T2, T3, 1, 9, 3, 11, 5, 13, 7, 15);
    Out[0].V = __builtin_shufflevector(U0, U2, 0, 1, 8, 9, 4, 5, 12, 13);
    Out[1].V = __builtin_shufflevector(U1, U3, 0, 1, 8, 9, 4, 5, 12, 13);
    Out[2].V = __builtin_shufflevector(U0, U2, 2, 3, 10, 11, 6, 7, 14, 15);
    Out[3].V = __builtin_shufflevector(U1, U3, 2, 3, 10, 11, 6, 7, 14, 15);
    TLanes<8>::TIntVector Lanes;
    __builtin_memcpy(&Lanes, Index, sizeof Lanes);
    Gather(Rows + 4, Lanes, Out[4]);
  }

  template <class I>
  QV_TARGET("avx512f,avx512bw") static inline void ExpEntries(const I& K, TLanes<8>& Hi, TLanes<8>& Lo) {
    __m512i Entry;
    __builtin_memcpy(&Entry, &K, sizeof Entry);
    // The entry's number in every 16-bit word of its lane.
    const __m512i Index = _mm512_shuffle_epi8(Entry, _mm512_set_epi8(9, 8, 9, 8, 9, 8, 9, 8, 1, 0, 1, 0, 1, 0, 1, 0, 9, 8, 9, 8, 9, 8, 9, 8, 1, 0, 1, 0, 1, 0, 1, 0,
                                                                     9, 8, 9, 8, 9, 8, 9, 8, 1, 0, 1, 0, 1, 0, 1, 0, 9, 8, 9, 8, 9, 8, 9, 8, 1, 0, 1, 0, 1, 0, 1, 0));
    const __m512d H = PickWords(ExpWords.Hi, Index), L = PickWords(ExpWords.Lo, Index);
    __builtin_memcpy(&Hi.V, &H, sizeof H);
    __builtin_memcpy(&Lo.V, &L, sizeof L);
  }

  /// Y times 2^floor(k / 64) in one step (k / 64 is exact): exact, as the multiply by the
  /// power of two is, for the normal results of the fast steps.
  QV_TARGET("avx512f,avx512bw") static inline TLanes<8> ExpScale(const TLanes<8>& Y, const TLanes<8>& Kd, const TLanes<8>::TIntVector&) {
    __m512d Value, Power;
    __builtin_memcpy(&Value, &Y.V, sizeof Value);
    const TLanes<8> Exponent = Kd * (1.0 / 64);
    __builtin_memcpy(&Power, &Exponent.V, sizeof Power);
    const __m512d Scaled = _mm512_maskz_scalef_pd(0xFF, Value, Power);
    TLanes<8> Out;
    __builtin_memcpy(&Out.V, &Scaled, sizeof Scaled);
    return Out;
  }

private:
  // The inputs of rows i and i + 4 side by side.
  QV_TARGET("avx512f,avx512bw") static inline TLanes<8>::TVector RowPair(const double* Rows, const std::int64_t* Index, int i) {
    typedef double TFour __attribute__((vector_size(4 * sizeof(double))));
    TFour Low, High;
    __builtin_memcpy(&Low, Rows + Index[i], sizeof Low);
    __builtin_memcpy(&High, Rows + Index[i + 4], sizeof High);
    return __builtin_shufflevector(Low, High, 0, 1, 2, 3, 4, 5, 6, 7);
  }

public:

  // The bits of |x| above the limit's (NaN's are the largest), compared in mask registers.
  QV_TARGET("avx512f,avx512bw") static inline __mmask8 Beyond(const TLanes<8>& X) {
    __m512i Bits;
    __builtin_memcpy(&Bits, &X.V, sizeof Bits);
    return _mm512_cmpgt_epi64_mask(_mm512_and_si512(Bits, _mm512_set1_epi64(std::numeric_limits<std::int64_t>::max())),
                                   _mm512_set1_epi64(std::bit_cast<std::int64_t>(ExpFastLimit)));
  }
  template <class L, class H>
  QV_TARGET("avx512f,avx512bw") static inline __mmask8 Beyond(const TLanePair<L, H>& X) { return Beyond(X.Lo) | Beyond(X.Hi); }
  template <class R>
  QV_TARGET("avx512f,avx512bw") static inline bool AnyBeyond(const R& X) { return Beyond(X) != 0; }

private:
  // Part's entry for each lane, whose number is in every 16-bit word of its lane of Index: a
  // permute of two registers picks among 64 words, so four (one a word of a double, each
  // leaving the other words alone) give every lane its entry, where permutes of doubles pick
  // among 16 and took four and three blends.
  QV_TARGET("avx512f,avx512bw") static inline __m512d PickWords(const TExpWordPart& Part, __m512i Index) {
    __m512i Value = Index;
    for (int w = 0; w < 4; ++w)
      Value = _mm512_mask2_permutex2var_epi16(_mm512_load_si512(Part.Word[w]), Value, 0x11111111u << w, _mm512_load_si512(Part.Word[w] + 32));
    return _mm512_castsi512_pd(Value);
  }
};
#else
using TGatherAvx512 = TGatherThroughMemory;  // the unit is x86's: never run elsewhere
#endif

// The kernels. A group wider than the unit's registers is a pair of narrower ones (see
// TLanePair): two registers a value give the processor independent chains of steps to
// overlap, where one register a value leaves it waiting on each step's latency. On AVX-512
// three (24 lanes) take 10 % less a presentation than two; with four (32 lanes) the time of
// a group moved by half with where its code and data happened to lie (its values and spills
// no longer fit the first-level cache beside the patterns).
void TeachSse2(const TBatchGroup& G, const TBatchControl& C) { TeachLanes<TLanePair<TLanes<2>>, TGatherThroughMemory>(G, C); }
// The AVX2 gather instruction was no faster than the loads through memory.
QV_TARGET("avx2") void TeachAvx2(const TBatchGroup& G, const TBatchControl& C) {
  TeachLanes<TLanePair<TLanes<4>>, TGatherThroughMemory>(G, C);
}
QV_TARGET("avx512f,avx512bw") void TeachAvx512x24(const TBatchGroup& G, const TBatchControl& C) {
  TeachLanes<TLanePair<TLanes<8>, TLanePair<TLanes<8>>>, TGatherAvx512>(G, C);
}
QV_TARGET("avx512f,avx512bw") void TeachAvx512x16(const TBatchGroup& G, const TBatchControl& C) {
  TeachLanes<TLanePair<TLanes<8>>, TGatherAvx512>(G, C);
}
QV_TARGET("avx512f,avx512bw") void TeachAvx512x8(const TBatchGroup& G, const TBatchControl& C) {
  TeachLanes<TLanes<8>, TGatherAvx512>(G, C);
}

// The exponential of X[0 .. Count) into Out as the kernels of a unit take it, R's lanes at a
// time (Count a multiple of them).
template <class R, class TGather>
QV_INLINE void ExpOfLanes(const double* X, double* Out, std::size_t Count) {
  for (std::size_t At = 0; At < Count; At += R::Count) {
    R V;
    for (int l = 0; l < R::Count; ++l) V.Set(l, X[At + static_cast<std::size_t>(l)]);
    const R E = LaneExp<R, TGather>(V);
    for (int l = 0; l < R::Count; ++l) Out[At + static_cast<std::size_t>(l)] = E[l];
  }
}
void ExpSse2(const double* X, double* Out, std::size_t Count) { ExpOfLanes<TLanePair<TLanes<2>>, TGatherThroughMemory>(X, Out, Count); }
QV_TARGET("avx2") void ExpAvx2(const double* X, double* Out, std::size_t Count) {
  ExpOfLanes<TLanePair<TLanes<4>>, TGatherThroughMemory>(X, Out, Count);
}
QV_TARGET("avx512f,avx512bw") void ExpAvx512(const double* X, double* Out, std::size_t Count) {
  ExpOfLanes<TLanePair<TLanes<8>>, TGatherAvx512>(X, Out, Count);
}

// A kernel: the unit it runs on, its lanes and its cost.
struct TKernel {
  TVectorWidth Width;
  TGroupShape Shape;
  void (*Teach)(const TBatchGroup&, const TBatchControl&);
};

// Every kernel, the widest of each unit first, with the time a group of it took against
// the unit's widest (46 patterns on one core of an AMD EPYC, the shapes taken in turn 40
// times; with 6 patterns 0.78 and 0.53).
constexpr TKernel Kernels[] = {
    {TVectorWidth::Sse2, {4, 1}, TeachSse2},
    {TVectorWidth::Avx2, {8, 1}, TeachAvx2},
    {TVectorWidth::Avx512, {24, 1}, TeachAvx512x24},
    {TVectorWidth::Avx512, {16, 0.75}, TeachAvx512x16},
    {TVectorWidth::Avx512, {8, 0.53}, TeachAvx512x8},
};

// The shapes of Kernels, in the same order.
constexpr auto Shapes = [] {
  std::array<TGroupShape, std::size(Kernels)> Out{};
  for (std::size_t k = 0; k < Out.size(); ++k) Out[k] = Kernels[k].Shape;
  return Out;
}();

}  // namespace

std::span<const TGroupShape> GroupShapes(TVectorWidth Width) {
  std::size_t First = 0;
  while (First < std::size(Kernels) && Kernels[First].Width != Width) ++First;
  std::size_t End = First;
  while (End < std::size(Kernels) && Kernels[End].Width == Width) ++End;
  return std::span<const TGroupShape>(Shapes).subspan(First, End - First);
}

std::vector<double> LaneExpOn(TVectorWidth Width, std::span<const double> X) {
  constexpr std::size_t Widest = 16;  // lanes of every kernel divide it
  std::vector<double> In(X.begin(), X.end()), Out;
  In.resize((In.size() + Widest - 1) / Widest * Widest);
  Out.resize(In.size());
  switch (Width) {
    case TVectorWidth::Avx512: ExpAvx512(In.data(), Out.data(), In.size()); break;
    case TVectorWidth::Avx2: ExpAvx2(In.data(), Out.data(), In.size()); break;
    default: ExpSse2(In.data(), Out.data(), In.size()); break;
  }
  Out.resize(X.size());
  return Out;
}

void TeachGroup(TVectorWidth Width, const TBatchGroup& Group, const TBatchControl& Control) {
  for (const TKernel& K : Kernels)
    if (K.Width == Width && static_cast<std::size_t>(K.Shape.Lanes) == Group.Jobs.size()) return K.Teach(Group, Control);
  throw std::logic_error("no kernel for a batch group of this size");
}

}  // namespace qv::detail

namespace qv {

std::vector<TVectorWidth> SupportedVectorWidths() {
  std::vector<TVectorWidth> Widths{TVectorWidth::Sse2};
#if QV_X86
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) Widths.push_back(TVectorWidth::Avx2);
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) Widths.push_back(TVectorWidth::Avx512);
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
  if (Width == TVectorWidth::Widest) return LanesOf(SupportedVectorWidths().back());
  return detail::GroupShapes(Width).front().Lanes;
}

}  // namespace qv
