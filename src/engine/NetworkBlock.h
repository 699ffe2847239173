// The weights, last changes, outputs and deltas of one network of fixed layer sizes in one
// flat block, and a pattern presentation over it (forward pass, error, deltas, update)
// through the teaching rule. R is a double for one network or TLanes for one network per
// lane. Every loop has a fixed length and is unrolled whole, so the compiler turns a
// presentation into one straight run of code the processor can overlap, and a group of lanes
// stays in registers instead of passing through memory from one iteration to the next.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "engine/BackPropRule.h"

namespace qv {

template <class R, int... Sizes>
struct TNetworkBlock {
  static constexpr int LayerCount = sizeof...(Sizes);
  static constexpr std::array<int, LayerCount> Size{Sizes...};
  static_assert(LayerCount >= 2 && ((Sizes > 0) && ...));

  /// Position of layer a's first neuron in Y and D.
  static constexpr int NeuronAt(int a) {
    int Offset = 0;
    for (int i = 0; i < a; ++i) Offset += Size[static_cast<std::size_t>(i)];
    return Offset;
  }
  /// Position of layer a's first weight row in W and P (a >= 1): its neurons one after
  /// another, each with a weight per input and the bias last.
  static constexpr int WeightsAt(int a) {
    int Offset = 0;
    for (int i = 1; i < a; ++i) Offset += Size[static_cast<std::size_t>(i)] * (Size[static_cast<std::size_t>(i) - 1] + 1);
    return Offset;
  }
  static constexpr int Neurons = NeuronAt(LayerCount);
  static constexpr int Weights = WeightsAt(LayerCount);
  static constexpr int Inputs = Size[0];
  static constexpr int Outputs = Size[LayerCount - 1];

  R W[Weights];  // weights
  R P[Weights];  // the last change of each weight
  R Y[Neurons];  // outputs, layer 0 holding the inputs
  R D[Neurons];  // deltas (layer 0 unused)

  /// Presents one pattern: propagates Inputs, measures the error against Targets, computes
  /// the deltas and updates every weight. Returns the pattern error.
  template <class TExp>
  QV_INLINE R Present(const R* In, const R* Targets, const R& Alpha, const R& Eta, const R& Mu, TExp&& Exp) {
    #pragma GCC unroll 16
    for (int i = 0; i < Inputs; ++i) Y[i] = In[i];
    ForwardAll(Alpha, Exp, std::make_index_sequence<LayerCount - 1>{});
    constexpr int Out = NeuronAt(LayerCount - 1);
    const R Error = rule::PatternError<R>(Outputs, [&](std::size_t i) __attribute__((always_inline)) {
      return Y[Out + static_cast<int>(i)] - Targets[i];
    });
    #pragma GCC unroll 16
    for (int i = 0; i < Outputs; ++i) D[Out + i] = rule::OutputDelta(Alpha, Y[Out + i], Targets[i]);
    BackwardAll(Alpha, std::make_index_sequence<LayerCount - 2>{});
    AdjustAll(Eta, Mu, std::make_index_sequence<LayerCount - 1>{});
    return Error;
  }

private:
  template <int a, class TExp>
  QV_INLINE void Forward(const R& Alpha, TExp& Exp) {
    constexpr int n = Size[a - 1], m = Size[a];
    #pragma GCC unroll 16
    for (int k = 0; k < m; ++k)
      Y[NeuronAt(a) + k] = rule::Transfer(Alpha, rule::NetInput(W + WeightsAt(a) + k * (n + 1), Y + NeuronAt(a - 1), n), Exp);
  }

  template <int a>
  QV_INLINE void Backward(const R& Alpha) {
    constexpr int n = Size[a], m = Size[a + 1];
    #pragma GCC unroll 16
    for (int i = 0; i < n; ++i)
      D[NeuronAt(a) + i] = rule::HiddenDelta(
          Alpha, Y[NeuronAt(a) + i], m,
          [&](std::size_t j) __attribute__((always_inline)) -> const R& { return W[WeightsAt(a + 1) + static_cast<int>(j) * (n + 1) + i]; },
          [&](std::size_t j) __attribute__((always_inline)) -> const R& { return D[NeuronAt(a + 1) + static_cast<int>(j)]; });
  }

  template <int a>
  QV_INLINE void Adjust(const R& Eta, const R& Mu) {
    constexpr int n = Size[a - 1], m = Size[a];
    #pragma GCC unroll 16
    for (int k = 0; k < m; ++k)
      rule::AdjustRow(W + WeightsAt(a) + k * (n + 1), P + WeightsAt(a) + k * (n + 1), Y + NeuronAt(a - 1), n, Eta, Mu,
                      D[NeuronAt(a) + k]);
  }

  template <class TExp, std::size_t... I>
  QV_INLINE void ForwardAll(const R& Alpha, TExp& Exp, std::index_sequence<I...>) {
    (Forward<static_cast<int>(I) + 1>(Alpha, Exp), ...);
  }
  template <std::size_t... I>
  QV_INLINE void BackwardAll(const R& Alpha, std::index_sequence<I...>) {
    (Backward<LayerCount - 2 - static_cast<int>(I)>(Alpha), ...);
  }
  template <std::size_t... I>
  QV_INLINE void AdjustAll(const R& Eta, const R& Mu, std::index_sequence<I...>) {
    (Adjust<static_cast<int>(I) + 1>(Eta, Mu), ...);
  }
};

}  // namespace qv
