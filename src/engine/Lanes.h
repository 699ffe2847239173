// A number that holds one double per lane, for teaching several networks in lock step (one
// network per lane). Built on the compilers' vector extension: each operator is the plain
// IEEE operation lane by lane, so a lane computes exactly what a double would. Functions
// that use it are always inlined into a function compiled for a wider vector unit; the
// wrapper keeps the vector out of function signatures, whose register convention would
// depend on the unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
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

/// The outcome of a test of lanes: the top bit set in the lanes where it holds (a
/// comparison sets all bits there).
template <int N>
struct TLaneMask {
  typename TLaneVectors<N>::TIntVector M;
};

template <int N> QV_INLINE TLaneMask<N> operator&(const TLaneMask<N>& A, const TLaneMask<N>& B) { return {A.M & B.M}; }
template <int N> QV_INLINE TLaneMask<N> operator|(const TLaneMask<N>& A, const TLaneMask<N>& B) { return {A.M | B.M}; }
template <int N> QV_INLINE TLaneMask<N> operator~(const TLaneMask<N>& A) { return {~A.M}; }

/// The same value in every lane; a plain number stays one.
template <class R>
QV_INLINE R Splat(double X) {
  if constexpr (std::is_arithmetic_v<R>) return static_cast<R>(X);
  else return R::Splat(X);
}

/// A where Take holds, B elsewhere: the plain numbers' form of the lanes' Select.
template <class T, class = std::enable_if_t<std::is_arithmetic_v<T>>>
QV_INLINE T Select(bool Take, T A, T B) {
  return Take ? A : B;
}

/// Lane by lane: A where Take holds, B elsewhere.
template <int N>
QV_INLINE TLanes<N> Select(const TLaneMask<N>& Take, const TLanes<N>& A, const TLanes<N>& B) {
  using I = typename TLanes<N>::TIntVector;
  return {__builtin_bit_cast(typename TLanes<N>::TVector, (__builtin_bit_cast(I, A.V) & Take.M) | (__builtin_bit_cast(I, B.V) & ~Take.M))};
}

/// Lane by lane comparisons (never true in a lane that holds NaN).
template <int N> QV_INLINE TLaneMask<N> operator<(const TLanes<N>& A, const TLanes<N>& B) { return {A.V < B.V}; }
template <int N> QV_INLINE TLaneMask<N> operator<=(const TLanes<N>& A, const TLanes<N>& B) { return {A.V <= B.V}; }
template <int N> QV_INLINE TLaneMask<N> operator>(const TLanes<N>& A, const TLanes<N>& B) { return {A.V > B.V}; }
template <int N> QV_INLINE TLaneMask<N> operator>=(const TLanes<N>& A, const TLanes<N>& B) { return {A.V >= B.V}; }

/// The lanes of L and then those of H as two numbers side by side (two of the same type or,
/// for three registers' worth, a register and a pair). A group of lanes wider than the
/// unit's registers is best written this way: the compilers keep each part in a register of
/// the unit, where a vector type wider than every register of the unit lives in memory and
/// every operation on it loads and stores.
template <class L, class H = L>
struct TLanePair {
  static constexpr int Count = L::Count + H::Count;

  L Lo;
  H Hi;

  QV_INLINE double operator[](int Lane) const { return Lane < L::Count ? Lo[Lane] : Hi[Lane - L::Count]; }
  QV_INLINE void Set(int Lane, double Value) {
    if (Lane < L::Count) Lo.Set(Lane, Value);
    else Hi.Set(Lane - L::Count, Value);
  }
  QV_INLINE static TLanePair Splat(double X) { return {L::Splat(X), H::Splat(X)}; }
};

template <class L, class H> QV_INLINE TLanePair<L, H> operator+(const TLanePair<L, H>& A, const TLanePair<L, H>& B) { return {A.Lo + B.Lo, A.Hi + B.Hi}; }
template <class L, class H> QV_INLINE TLanePair<L, H> operator-(const TLanePair<L, H>& A, const TLanePair<L, H>& B) { return {A.Lo - B.Lo, A.Hi - B.Hi}; }
template <class L, class H> QV_INLINE TLanePair<L, H> operator*(const TLanePair<L, H>& A, const TLanePair<L, H>& B) { return {A.Lo * B.Lo, A.Hi * B.Hi}; }
template <class L, class H> QV_INLINE TLanePair<L, H> operator/(const TLanePair<L, H>& A, const TLanePair<L, H>& B) { return {A.Lo / B.Lo, A.Hi / B.Hi}; }
template <class L, class H> QV_INLINE TLanePair<L, H> operator-(const TLanePair<L, H>& A) { return {-A.Lo, -A.Hi}; }
template <class L, class H> QV_INLINE TLanePair<L, H> operator+(double A, const TLanePair<L, H>& B) { return {A + B.Lo, A + B.Hi}; }
template <class L, class H> QV_INLINE TLanePair<L, H> operator+(const TLanePair<L, H>& A, double B) { return {A.Lo + B, A.Hi + B}; }
template <class L, class H> QV_INLINE TLanePair<L, H> operator-(double A, const TLanePair<L, H>& B) { return {A - B.Lo, A - B.Hi}; }
template <class L, class H> QV_INLINE TLanePair<L, H> operator-(const TLanePair<L, H>& A, double B) { return {A.Lo - B, A.Hi - B}; }
template <class L, class H> QV_INLINE TLanePair<L, H> operator*(double A, const TLanePair<L, H>& B) { return {A * B.Lo, A * B.Hi}; }
template <class L, class H> QV_INLINE TLanePair<L, H> operator*(const TLanePair<L, H>& A, double B) { return {A.Lo * B, A.Hi * B}; }
template <class L, class H> QV_INLINE TLanePair<L, H> operator/(double A, const TLanePair<L, H>& B) { return {A / B.Lo, A / B.Hi}; }
template <class L, class H> QV_INLINE TLanePair<L, H> operator/(const TLanePair<L, H>& A, double B) { return {A.Lo / B, A.Hi / B}; }

/// The outcome of a comparison of two pairs, part by part.
template <class ML, class MH = ML>
struct TLanePairMask {
  ML Lo;
  MH Hi;
};

template <class L, class H> QV_INLINE auto operator<(const TLanePair<L, H>& A, const TLanePair<L, H>& B) { return TLanePairMask<decltype(A.Lo < B.Lo), decltype(A.Hi < B.Hi)>{A.Lo < B.Lo, A.Hi < B.Hi}; }
template <class L, class H> QV_INLINE auto operator<=(const TLanePair<L, H>& A, const TLanePair<L, H>& B) { return TLanePairMask<decltype(A.Lo <= B.Lo), decltype(A.Hi <= B.Hi)>{A.Lo <= B.Lo, A.Hi <= B.Hi}; }
template <class L, class H> QV_INLINE auto operator>(const TLanePair<L, H>& A, const TLanePair<L, H>& B) { return TLanePairMask<decltype(A.Lo > B.Lo), decltype(A.Hi > B.Hi)>{A.Lo > B.Lo, A.Hi > B.Hi}; }
template <class L, class H> QV_INLINE auto operator>=(const TLanePair<L, H>& A, const TLanePair<L, H>& B) { return TLanePairMask<decltype(A.Lo >= B.Lo), decltype(A.Hi >= B.Hi)>{A.Lo >= B.Lo, A.Hi >= B.Hi}; }

template <class ML, class MH, class L, class H>
QV_INLINE TLanePair<L, H> Select(const TLanePairMask<ML, MH>& Take, const TLanePair<L, H>& A, const TLanePair<L, H>& B) {
  return {Select(Take.Lo, A.Lo, B.Lo), Select(Take.Hi, A.Hi, B.Hi)};
}

namespace detail {

// The lanes' bits ORed together, half onto half: one register operation per step on every
// unit (lane by lane through memory it cost a fifth of a presentation).
template <int N, std::size_t... Low>
QV_INLINE std::int64_t OrHalves(const typename TLaneVectors<N>::TIntVector& V, std::index_sequence<Low...>) {
  if constexpr (N == 2) {
    return V[0] | V[1];
  } else {
    const typename TLaneVectors<N / 2>::TIntVector Half =
        __builtin_shufflevector(V, V, Low...) | __builtin_shufflevector(V, V, (Low + N / 2)...);
    return OrHalves<N / 2>(Half, std::make_index_sequence<N / 4>{});
  }
}

}  // namespace detail

/// True when the test holds in any lane.
template <int N>
QV_INLINE bool AnyLane(const TLaneMask<N>& Mask) {
  return detail::OrHalves<N>(Mask.M, std::make_index_sequence<N / 2>{}) < 0;
}

}  // namespace qv
