// A number that holds one double per lane, for teaching several networks in lock step (one
// network per lane). Built on the compilers' vector extension: each operator is the plain
// IEEE operation lane by lane, so a lane computes exactly what a double would. Functions
// that use it are always inlined into a function compiled for a wider vector unit; the
// wrapper keeps the vector out of function signatures, whose register convention would
// depend on the unit.
#pragma once

#include <cstdint>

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

/// Lane by lane: A where Take holds (all bits set), B elsewhere.
template <int N>
QV_INLINE TLanes<N> Select(const typename TLanes<N>::TIntVector& Take, const TLanes<N>& A, const TLanes<N>& B) {
  using I = typename TLanes<N>::TIntVector;
  return {__builtin_bit_cast(typename TLanes<N>::TVector, (__builtin_bit_cast(I, A.V) & Take) | (__builtin_bit_cast(I, B.V) & ~Take))};
}

}  // namespace qv
