// Wavelet smoothing of short series: a periodic discrete wavelet transform with the
// Daubechies extremal-phase filters of orders 1 to 10.
#pragma once

#include <vector>

namespace qv {

using TVector = std::vector<double>;  // the wavelet unit's series and coefficient vectors

/// A series decomposed over one or more levels.
struct TDecomposition {
  int Order = 0;                 // wavelet order 1 to 10, half the filter length
  int SignalLength = 0;          // length of the series that was decomposed
  TVector Approximation;         // approximation coefficients of the coarsest level computed
  std::vector<TVector> Details;  // one detail vector per level, the finest (entry 0) first
};

// Messages of the wavelet unit.
inline constexpr const char* SSignalTooShort = "Длина сигнала не может быть меньше длины фильтра";
inline constexpr const char* SBadWaveletOrder = "Недопустимый порядок вейвлета";
inline constexpr const char* SReconstructedLength =
    "Длина восстановленного сигнала не соответствует исходному";

/// The scaling (low-pass) filter of order Order (1 to 10): 2 * Order coefficients that sum
/// to the square root of 2 and whose squares sum to 1, coefficient 0 first. Raises
/// Exception(SBadWaveletOrder) for any other order.
const TVector& DaubechiesFilter(int Order);

/// Decomposes Signal over Levels levels with the filter of order Order and fills D: Order,
/// SignalLength, the coarsest Approximation and one Details entry per level. Each level
/// halves the length, an odd length first padded by one value. A negative Levels counts as
/// 0 (D then holds the series itself as its approximation and no details).
/// Raises Exception(SBadWaveletOrder) for an order outside 1 to 10, leaving D unchanged,
/// and Exception(SSignalTooShort) at the first level whose padded input is shorter than the
/// filter; the levels computed before that one stay in D, the later Details stay empty.
void WaveletDecompose(const TVector& Signal, int Order, int Levels, TDecomposition& D);

/// The series that D describes (SignalLength values). Raises Exception(SBadWaveletOrder)
/// for an Order outside 1 to 10 and Exception(SReconstructedLength) when the vectors of D
/// do not give back SignalLength values.
TVector WaveletReconstruct(const TDecomposition& D);

/// Sets every detail coefficient of D to 0 and returns WaveletReconstruct(D): the series
/// projected on its coarsest approximation.
TVector WaveletSmooth(TDecomposition& D);

}  // namespace qv
