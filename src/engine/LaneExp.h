// The exponential of the batch teacher's lanes. e^x = 2^(k/64) * e^r with |r| <= ln 2 / 128:
// 2^(j/64) comes from a table kept in two parts, e^r - 1 from its Taylor series to r^6,
// and the parts are added smallest first, which keeps the result within about 0.51 units
// in the last place, so it equals the C library's exp in all but a few last bits. It uses
// adds, multiplies and integer steps only, never a fused multiply-add, so the scalar form
// and every vector width give the same bits for the same x.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/Lanes.h"

namespace qv::detail {

// 2^(j/64) for j = 0 .. 63 as the nearest double and the rest.
struct TExpEntry {
  double Hi, Lo;
};
inline constexpr TExpEntry ExpTable[64] = {
    {0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.02c9a3e778061p+0, -0x1.19083535b085dp-56},
    {0x1.059b0d3158574p+0, 0x1.d73e2a475b465p-55},
    {0x1.0874518759bc8p+0, 0x1.186be4bb284ffp-57},
    {0x1.0b5586cf9890fp+0, 0x1.8a62e4adc610bp-54},
    {0x1.0e3ec32d3d1a2p+0, 0x1.03a1727c57b53p-59},
    {0x1.11301d0125b51p+0, -0x1.6c51039449b3ap-54},
    {0x1.1429aaea92de0p+0, -0x1.32fbf9af1369ep-54},
    {0x1.172b83c7d517bp+0, -0x1.19041b9d78a76p-55},
    {0x1.1a35beb6fcb75p+0, 0x1.e5b4c7b4968e4p-55},
    {0x1.1d4873168b9aap+0, 0x1.e016e00a2643cp-54},
    {0x1.2063b88628cd6p+0, 0x1.dc775814a8495p-55},
    {0x1.2387a6e756238p+0, 0x1.9b07eb6c70573p-54},
    {0x1.26b4565e27cddp+0, 0x1.2bd339940e9d9p-55},
    {0x1.29e9df51fdee1p+0, 0x1.612e8afad1255p-55},
    {0x1.2d285a6e4030bp+0, 0x1.0024754db41d5p-54},
    {0x1.306fe0a31b715p+0, 0x1.6f46ad23182e4p-55},
    {0x1.33c08b26416ffp+0, 0x1.32721843659a6p-54},
    {0x1.371a7373aa9cbp+0, -0x1.63aeabf42eae2p-54},
    {0x1.3a7db34e59ff7p+0, -0x1.5e436d661f5e3p-56},
    {0x1.3dea64c123422p+0, 0x1.ada0911f09ebcp-55},
    {0x1.4160a21f72e2ap+0, -0x1.ef3691c309278p-58},
    {0x1.44e086061892dp+0, 0x1.89b7a04ef80d0p-59},
    {0x1.486a2b5c13cd0p+0, 0x1.3c1a3b69062f0p-56},
    {0x1.4bfdad5362a27p+0, 0x1.d4397afec42e2p-56},
    {0x1.4f9b2769d2ca7p+0, -0x1.4b309d25957e3p-54},
    {0x1.5342b569d4f82p+0, -0x1.07abe1db13cadp-55},
    {0x1.56f4736b527dap+0, 0x1.9bb2c011d93adp-54},
    {0x1.5ab07dd485429p+0, 0x1.6324c054647adp-54},
    {0x1.5e76f15ad2148p+0, 0x1.ba6f93080e65ep-54},
    {0x1.6247eb03a5585p+0, -0x1.383c17e40b497p-54},
    {0x1.6623882552225p+0, -0x1.bb60987591c34p-54},
    {0x1.6a09e667f3bcdp+0, -0x1.bdd3413b26456p-54},
    {0x1.6dfb23c651a2fp+0, -0x1.bbe3a683c88abp-57},
    {0x1.71f75e8ec5f74p+0, -0x1.16e4786887a99p-55},
    {0x1.75feb564267c9p+0, -0x1.0245957316dd3p-54},
    {0x1.7a11473eb0187p+0, -0x1.41577ee04992fp-55},
    {0x1.7e2f336cf4e62p+0, 0x1.05d02ba15797ep-56},
    {0x1.82589994cce13p+0, -0x1.d4c1dd41532d8p-54},
    {0x1.868d99b4492edp+0, -0x1.fc6f89bd4f6bap-54},
    {0x1.8ace5422aa0dbp+0, 0x1.6e9f156864b27p-54},
    {0x1.8f1ae99157736p+0, 0x1.5cc13a2e3976cp-55},
    {0x1.93737b0cdc5e5p+0, -0x1.75fc781b57ebcp-57},
    {0x1.97d829fde4e50p+0, -0x1.d185b7c1b85d1p-54},
    {0x1.9c49182a3f090p+0, 0x1.c7c46b071f2bep-56},
    {0x1.a0c667b5de565p+0, -0x1.359495d1cd533p-54},
    {0x1.a5503b23e255dp+0, -0x1.d2f6edb8d41e1p-54},
    {0x1.a9e6b5579fdbfp+0, 0x1.0fac90ef7fd31p-54},
    {0x1.ae89f995ad3adp+0, 0x1.7a1cd345dcc81p-54},
    {0x1.b33a2b84f15fbp+0, -0x1.2805e3084d708p-57},
    {0x1.b7f76f2fb5e47p+0, -0x1.5584f7e54ac3bp-56},
    {0x1.bcc1e904bc1d2p+0, 0x1.23dd07a2d9e84p-55},
    {0x1.c199bdd85529cp+0, 0x1.11065895048ddp-55},
    {0x1.c67f12e57d14bp+0, 0x1.2884dff483cadp-54},
    {0x1.cb720dcef9069p+0, 0x1.503cbd1e949dbp-56},
    {0x1.d072d4a07897cp+0, -0x1.cbc3743797a9cp-54},
    {0x1.d5818dcfba487p+0, 0x1.2ed02d75b3707p-55},
    {0x1.da9e603db3285p+0, 0x1.c2300696db532p-54},
    {0x1.dfc97337b9b5fp+0, -0x1.1a5cd4f184b5cp-54},
    {0x1.e502ee78b3ff6p+0, 0x1.39e8980a9cc8fp-55},
    {0x1.ea4afa2a490dap+0, -0x1.e9c23179c2893p-54},
    {0x1.efa1bee615a27p+0, 0x1.dc7f486a4b6b0p-54},
    {0x1.f50765b6e4540p+0, 0x1.9d3e12dd8a18bp-54},
    {0x1.fa7c1819e90d8p+0, 0x1.74853f3a5931ep-55},
};

// The table's two parts apart, each aligned for vector loads: the lanes pick from them.
struct alignas(64) TExpParts {
  double Hi[64], Lo[64];
};
inline constexpr TExpParts ExpParts = [] {
  TExpParts Parts{};
  for (int j = 0; j < 64; ++j) {
    Parts.Hi[j] = ExpTable[j].Hi;
    Parts.Lo[j] = ExpTable[j].Lo;
  }
  return Parts;
}();

inline constexpr double ExpInvLn2N = 0x1.71547652b82fep+6;  // 64 / ln 2
inline constexpr double ExpLn2HiN = 0x1.62e42fefa0000p-7;   // ln 2 / 64, 36 bits: k * it is exact
inline constexpr double ExpLn2LoN = 0x1.cf79abc9e3b3ap-46;  // the rest of ln 2 / 64
inline constexpr double ExpShift = 0x1.8p52;                // adding it rounds to an integer
inline constexpr double ExpFastLimit = 704;                 // |x| up to here: a normal result

// e^r - 1 for the reduced argument; the same expression for a double and for lanes.
template <class R>
QV_INLINE R ExpTaylor(const R& X) {
  return X + X * X * (1.0 / 2 + X * (1.0 / 6 + X * (1.0 / 24 + X * (1.0 / 120 + X * (1.0 / 720)))));
}

// Every step of the reduction for one double; the scale 2^(k / 64) is applied in two
// halves so that results near overflow and in the subnormal range come out right.
inline double ScalarLaneExp(double X) {
  if (std::isnan(X)) return X + X;
  if (X > 709.8) return std::numeric_limits<double>::infinity();
  if (X < -745.2) return 0;
  double Kd = X * ExpInvLn2N + ExpShift;
  const std::int64_t K = std::bit_cast<std::int64_t>(Kd) - std::bit_cast<std::int64_t>(ExpShift);
  Kd = Kd - ExpShift;
  const double Reduced = (X - Kd * ExpLn2HiN) - Kd * ExpLn2LoN;
  const double P = ExpTaylor(Reduced);
  const TExpEntry& T = ExpTable[K & 63];
  const double Y = T.Hi + (T.Hi * P + T.Lo);
  const std::int64_t E = K >> 6, E1 = E / 2, E2 = E - E1;
  return Y * std::bit_cast<double>((E1 + 1023) << 52) * std::bit_cast<double>((E2 + 1023) << 52);
}

}  // namespace qv::detail

namespace qv::detail {

/// Picks each lane's value out of a table through memory: Out[l] = Table[Index[l]]. The
/// indexes are stored, the values loaded one by one and read back as a vector (inserting
/// them into a register one by one would chain every lane's move behind the previous one).
/// A vector unit with better means has its own way (BatchKernels.cpp); every way picks the
/// same values.
struct TGatherThroughMemory {
  template <class I, class R>
  QV_INLINE static void Gather(const double* Table, const I& Index, R& Out) {
    constexpr int N = R::Count;
    alignas(64) std::int64_t Lanes[N];
    __builtin_memcpy(Lanes, &Index, sizeof Lanes);
    alignas(64) double Values[N];
    for (int l = 0; l < N; ++l) Values[l] = Table[Lanes[l]];
    __builtin_memcpy(&Out.V, Values, sizeof Values);
  }
  /// True when a lane of X is beyond the exponential's fast steps (see ExpBeyond).
  template <class R>
  QV_INLINE static bool AnyBeyond(const R& X);
  /// Y times 2^(k >> 6), k being Kd (an integer) and also Bits less the bits of ExpShift.
  template <int N>
  QV_INLINE static TLanes<N> ExpScale(const TLanes<N>& Y, const TLanes<N>& Kd, const typename TLanes<N>::TIntVector& Bits) {
    (void)Kd;
    // 2^(k >> 6) from a logical shift (AVX2 has no arithmetic one for 64-bit lanes):
    // k + 1023 * 64 is positive here, and its 64th part is (k >> 6) + 1023.
    using U = typename TLaneVectors<N>::TUnsignedVector;
    const auto K = Bits - std::bit_cast<std::int64_t>(ExpShift);
    return Y * TLanes<N>{__builtin_bit_cast(typename TLanes<N>::TVector, (__builtin_bit_cast(U, K + 1023 * 64) >> 6) << 52)};
  }
  /// The two parts of each lane's entry of ExpTable, picked by the low six bits of K.
  template <class I, class R>
  QV_INLINE static void ExpEntries(const I& K, R& Hi, R& Lo) {
    Gather(ExpParts.Hi, K & 63, Hi);
    Gather(ExpParts.Lo, K & 63, Lo);
  }
};

}  // namespace qv::detail

namespace qv::detail {

// The lanes beyond the fast steps' range (large, NaN): exactly those where the bits of |x|
// exceed the limit's (NaN's are the largest), so that the limit's bits less |x|'s are
// negative there. No comparison: the compilers compare vectors wider than the unit lane by
// lane, and SSE2 has no comparison of 64-bit integers.
template <int N>
QV_INLINE TLaneMask<N> ExpBeyond(const TLanes<N>& X) {
  using I = typename TLanes<N>::TIntVector;
  return {std::bit_cast<std::int64_t>(ExpFastLimit) - (__builtin_bit_cast(I, X.V) & std::numeric_limits<std::int64_t>::max())};
}
template <class L, class H>
QV_INLINE auto ExpBeyond(const TLanePair<L, H>& X) {
  return ExpBeyond(X.Lo) | ExpBeyond(X.Hi);
}

// The scalar steps lane by lane.
template <int N>
QV_INLINE TLanes<N> CarefulLaneExp(const TLanes<N>& X) {
  alignas(64) double Values[N];
  __builtin_memcpy(Values, &X.V, sizeof Values);
  for (int l = 0; l < N; ++l) Values[l] = ScalarLaneExp(Values[l]);
  TLanes<N> Out;
  __builtin_memcpy(&Out.V, Values, sizeof Values);
  return Out;
}
template <class L, class H>
QV_INLINE TLanePair<L, H> CarefulLaneExp(const TLanePair<L, H>& X) {
  return {CarefulLaneExp(X.Lo), CarefulLaneExp(X.Hi)};
}

// The steps of ScalarLaneExp for lanes within the fast range.
template <class TGather, int N>
QV_INLINE TLanes<N> FastLaneExp(const TLanes<N>& X) {
  using R = TLanes<N>;
  using I = typename R::TIntVector;
  R Kd = X * ExpInvLn2N + ExpShift;
  // k in the low bits (the shift's are 0): they pick the table's entry.
  const I Bits = __builtin_bit_cast(I, Kd.V);
  Kd = Kd - ExpShift;
  const R Reduced = (X - Kd * ExpLn2HiN) - Kd * ExpLn2LoN;
  const R P = ExpTaylor(Reduced);
  R Hi, Lo;
  TGather::ExpEntries(Bits, Hi, Lo);
  return TGather::ExpScale(Hi + (Hi * P + Lo), Kd, Bits);
}
template <class TGather, class L, class H>
QV_INLINE TLanePair<L, H> FastLaneExp(const TLanePair<L, H>& X) {
  return {FastLaneExp<TGather>(X.Lo), FastLaneExp<TGather>(X.Hi)};
}

template <class R>
QV_INLINE bool TGatherThroughMemory::AnyBeyond(const R& X) {
  return AnyLane(ExpBeyond(X));
}

}  // namespace qv::detail

namespace qv {

/// e^X for each lane (or for one double), the same bits at every width. TGather picks the
/// lanes' entries of ExpTable (see TGatherThroughMemory).
template <class R, class TGather = detail::TGatherThroughMemory>
QV_INLINE R LaneExp(const R& X) {
  using namespace detail;
  if constexpr (std::is_same_v<R, double>) {
    return ScalarLaneExp(X);
  } else {
    // Arguments that need care take the scalar steps lane by lane; the two agree to the
    // bit wherever the result is normal.
    if (TGather::AnyBeyond(X)) [[unlikely]] return CarefulLaneExp(X);
    return FastLaneExp<TGather>(X);
  }
}

}  // namespace qv
