// A number that holds one double per lane, for teaching several networks in lock step (one
// network per lane). Built on the compilers' vector extension: each operator is the plain
// IEEE operation lane by lane, so a lane computes exactly what a double would. Functions
// that use it are always inlined into a function compiled for a wider vector unit; the
// wrapper keeps the vector out of function signatures, whose register convention would
// depend on the unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#define QV_INLINE [[gnu::always_inline]] inline

namespace qv {

// The compilers' vector types of N doubles and of N 64-bit integers.
template <int N> struct TLaneVectors;
#define QV_LANE_VECTORS(N)                                                            \
  template <> struct TLaneVectors<N> {                                                \
    typedef double TVector __attribute__((vector_size(N * sizeof(double))));          \
    typedef std::int64_t TIntVector __attribute__((vector_size(N * sizeof(double)))); \
    typedef std::uint64_t TUnsignedVector __attribute__((vector_size(N * sizeof(double)))); \
  }
QV_LANE_VECTORS(2);
QV_LANE_VECTORS(4);
QV_LANE_VECTORS(8);
QV_LANE_VECTORS(16);
#undef QV_LANE_VECTORS

// Aligned for the widest vector moves whatever alignment the compiler gives the vector type
// (GCC reports less than its own code assumes, Clang more).
template <int N>
struct alignas(alignof(typename TLaneVectors<N>::TVector) < 64 ? 64 : alignof(typename TLaneVectors<N>::TVector)) TLanes {
  static constexpr int Count = N;
  using TVector = typename TLaneVectors<N>::TVector;
  using TIntVector = typename TLaneVectors<N>::TIntVector;

  TVector V;

  QV_INLINE double operator[](int Lane) const { return V[Lane]; }
  QV_INLINE void Set(int Lane, double Value) { V[Lane] = Value; }
  QV_INLINE static TLanes Splat(double X) { return {TVector{} + X}; }
};

template <int N> QV_INLINE TLanes<N> operator+(const TLanes<N>& A, const TLanes<N>& B) { return {A.V + B.V}; }
template <int N> QV_INLINE TLanes<N> operator-(const TLanes<N>& A, const TLanes<N>& B) { return {A.V - B.V}; }
template <int N> QV_INLINE TLanes<N> operator*(const TLanes<N>& A, const TLanes<N>& B) { return {A.V * B.V}; }
template <int N> QV_INLINE TLanes<N> operator/(const TLanes<N>& A, const TLanes<N>& B) { return {A.V / B.V}; }
template <int N> QV_INLINE TLanes<N> operator-(const TLanes<N>& A) { return {-A.V}; }
template <int N> QV_INLINE TLanes<N> operator+(double A, const TLanes<N>& B) { return {A + B.V}; }
template <int N> QV_INLINE TLanes<N> operator+(const TLanes<N>& A, double B) { return {A.V + B}; }
template <int N> QV_INLINE TLanes<N> operator-(double A, const TLanes<N>& B) { return {A - B.V}; }
template <int N> QV_INLINE TLanes<N> operator-(const TLanes<N>& A, double B) { return {A.V - B}; }
template <int N> QV_INLINE TLanes<N> operator*(double A, const TLanes<N>& B) { return {A * B.V}; }
template <int N> QV_INLINE TLanes<N> operator*(const TLanes<N>& A, double B) { return {A.V * B}; }
template <int N> QV_INLINE TLanes<N> operator/(double A, const TLanes<N>& B) { return {A / B.V}; }
template <int N> QV_INLINE TLanes<N> operator/(const TLanes<N>& A, double B) { return {A.V / B}; }

/// The outcome of a comparison of lanes: all bits set in the lanes where it holds.
template <int N>
struct TLaneMask {
  typename TLaneVectors<N>::TIntVector M;
};

template <int N> QV_INLINE TLaneMask<N> operator&(const TLaneMask<N>& A, const TLaneMask<N>& B) { return {A.M & B.M}; }
template <int N> QV_INLINE TLaneMask<N> operator|(const TLaneMask<N>& A, const TLaneMask<N>& B) { return {A.M | B.M}; }
template <int N> QV_INLINE TLaneMask<N> operator~(const TLaneMask<N>& A) { return {~A.M}; }

/// Lane by lane: A where Take holds, B elsewhere.
template <int N>
QV_INLINE TLanes<N> Select(const TLaneMask<N>& Take, const TLanes<N>& A, const TLanes<N>& B) {
  using I = typename TLanes<N>::TIntVector;
  return {__builtin_bit_cast(typename TLanes<N>::TVector, (__builtin_bit_cast(I, A.V) & Take.M) | (__builtin_bit_cast(I, B.V) & ~Take.M))};
}

namespace detail {

enum class TCompare { Less, LessEqual, Greater, GreaterEqual };

// Out = A Op B, lane by lane.
template <TCompare Op, class V, class M>
QV_INLINE void CompareVectors(const V& A, const V& B, M& Out) {
  if constexpr (Op == TCompare::Less) Out = A < B;
  else if constexpr (Op == TCompare::LessEqual) Out = A <= B;
  else if constexpr (Op == TCompare::Greater) Out = A > B;
  else Out = A >= B;
}

// The comparison of two groups of lanes, half by half. A group is two registers of the unit
// it is built for; the compilers compare a register in one step, but a group of two lane by
// lane.
template <TCompare Op, int N, std::size_t... Low, std::size_t... All>
QV_INLINE void CompareHalves(const typename TLaneVectors<N>::TVector& A, const typename TLaneVectors<N>::TVector& B,
                             typename TLaneVectors<N>::TIntVector& Out, std::index_sequence<Low...>,
                             std::index_sequence<All...>) {
  const auto A0 = __builtin_shufflevector(A, A, Low...), A1 = __builtin_shufflevector(A, A, (Low + N / 2)...);
  const auto B0 = __builtin_shufflevector(B, B, Low...), B1 = __builtin_shufflevector(B, B, (Low + N / 2)...);
  typename TLaneVectors<N / 2>::TIntVector M0, M1;
  CompareVectors<Op>(A0, B0, M0);
  CompareVectors<Op>(A1, B1, M1);
  Out = __builtin_shufflevector(M0, M1, All...);
}

template <TCompare Op, int N>
QV_INLINE TLaneMask<N> Compare(const TLanes<N>& A, const TLanes<N>& B) {
  TLaneMask<N> Out;
  if constexpr (N >= 4) CompareHalves<Op, N>(A.V, B.V, Out.M, std::make_index_sequence<N / 2>{}, std::make_index_sequence<N>{});
  else CompareVectors<Op>(A.V, B.V, Out.M);
  return Out;
}

}  // namespace detail

/// Lane by lane comparisons (never true in a lane that holds NaN).
template <int N> QV_INLINE TLaneMask<N> operator<(const TLanes<N>& A, const TLanes<N>& B) { return detail::Compare<detail::TCompare::Less>(A, B); }
template <int N> QV_INLINE TLaneMask<N> operator<=(const TLanes<N>& A, const TLanes<N>& B) { return detail::Compare<detail::TCompare::LessEqual>(A, B); }
template <int N> QV_INLINE TLaneMask<N> operator>(const TLanes<N>& A, const TLanes<N>& B) { return detail::Compare<detail::TCompare::Greater>(A, B); }
template <int N> QV_INLINE TLaneMask<N> operator>=(const TLanes<N>& A, const TLanes<N>& B) { return detail::Compare<detail::TCompare::GreaterEqual>(A, B); }

/// True when the comparison holds in any lane.
template <int N>
QV_INLINE bool AnyLane(const TLaneMask<N>& Mask) {
  alignas(64) std::int64_t Lanes[N];
  __builtin_memcpy(Lanes, &Mask.M, sizeof Lanes);
  std::int64_t Any = 0;
  for (int l = 0; l < N; ++l) Any |= Lanes[l];
  return Any != 0;
}

}  // namespace qv
