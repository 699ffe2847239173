// The arithmetic of a logistic back-propagation network, written once: the forward pass,
// the deltas and the momentum update. Every function works on a number type R, a double
// for one network or TLanes for several networks in lock step, and performs the operations
// of the teaching rule in one fixed order with separate multiplies and adds (the build
// forbids their contraction into fused multiply-adds). So a lane of the batch teacher
// computes the bits a network computes alone, given the same exponential.
// Loops are unrolled whole where their count is fixed (the compiled shapes).
#pragma once

#include <cstddef>

#include "engine/Lanes.h"

namespace qv::rule {

/// The logistic transfer function 1 / (1 + e^(-Alpha x)); Exp is the exponential to use.
template <class R, class TExp>
QV_INLINE R Transfer(const R& Alpha, const R& X, TExp&& Exp) {
  return 1.0 / (1.0 + Exp(-Alpha * X));
}

/// Its derivative with respect to the net input, given the output Y: Alpha y (1 - y).
template <class R>
QV_INLINE R TransferDerivative(const R& Alpha, const R& Y) {
  return Alpha * Y * (1.0 - Y);
}

/// Weights[0 .. Count) times Inputs[0 .. Count), added in ascending order from 0.
template <class R>
QV_INLINE R WeightedSum(const R* Weights, const R* Inputs, std::size_t Count) {
  R Sum{};
  #pragma GCC unroll 16
  for (std::size_t i = 0; i < Count; ++i) Sum = Weights[i] * Inputs[i] + Sum;
  return Sum;
}

/// The net input of a neuron whose bias weight follows its Count input weights.
template <class R>
QV_INLINE R NetInput(const R* Weights, const R* Inputs, std::size_t Count) {
  return Weights[Count] + WeightedSum(Weights, Inputs, Count);
}

/// Half the sum of the squared differences Difference(0 .. Count) of output and target.
template <class R, class TDifference>
QV_INLINE R PatternError(std::size_t Count, TDifference&& Difference) {
  R Sum{};
  #pragma GCC unroll 16
  for (std::size_t i = 0; i < Count; ++i) {
    const R D = Difference(i);
    Sum = Sum + D * D;
  }
  return 0.5 * Sum;
}

/// Counts the error E of the pattern at place Place (from 0) of an epoch or a test run into
/// its figures: the patterns identified (error below Threshold), the sum of the errors and
/// the largest error. R is a double or lanes; TCount an int or lanes (a count per lane).
template <class R, class TCount>
QV_INLINE void CountPatternError(const R& E, const R& Threshold, int Place, TCount& Identified, R& ErrorSum, R& MaxError) {
  Identified = Identified + Select(E < Threshold, Splat<TCount>(1), Splat<TCount>(0));
  ErrorSum = ErrorSum + E;
  MaxError = Place == 0 ? E : Select(E > MaxError, E, MaxError);
}

/// The mean error of Count patterns whose errors add up to ErrorSum.
template <class R>
QV_INLINE R MeanError(const R& ErrorSum, int Count) {
  return ErrorSum / static_cast<double>(Count);
}

/// Delta of an output neuron: (y - t) times the derivative at y.
template <class R>
QV_INLINE R OutputDelta(const R& Alpha, const R& Y, const R& Target) {
  return (Y - Target) * TransferDerivative(Alpha, Y);
}

/// Delta of a hidden neuron with output Y: the Count weights from it to the next layer's
/// neurons times their deltas, added in ascending order, times the derivative at Y.
template <class R, class TWeight, class TDelta>
QV_INLINE R HiddenDelta(const R& Alpha, const R& Y, std::size_t Count, TWeight&& Weight, TDelta&& Delta) {
  R Sum{};
  #pragma GCC unroll 16
  for (std::size_t j = 0; j < Count; ++j) Sum = Weight(j) * Delta(j) + Sum;
  return TransferDerivative(Alpha, Y) * Sum;
}

/// The online update with momentum (Rumelhart, Hinton and Williams, 1986) of one weight:
/// its change is Gradient (its input times -Eta delta) + Mu times its last change; the
/// weight moves by it and it is kept as the last change.
template <class R>
QV_INLINE void AdjustWeight(R& Weight, R& LastChange, const R& Gradient, const R& Mu) {
  const R Change = Gradient + LastChange * Mu;
  Weight = Weight + Change;
  LastChange = Change;
}

/// The update of every weight of a neuron whose bias weight (input 1) follows its Count
/// input weights.
template <class R>
QV_INLINE void AdjustRow(R* Weights, R* LastChanges, const R* Inputs, std::size_t Count, const R& Eta,
                         const R& Mu, const R& Delta) {
  const R Step = -Eta * Delta;
  #pragma GCC unroll 16
  for (std::size_t i = 0; i < Count; ++i) AdjustWeight(Weights[i], LastChanges[i], Inputs[i] * Step, Mu);
  AdjustWeight(Weights[Count], LastChanges[Count], Step, Mu);
}

}  // namespace qv::rule
