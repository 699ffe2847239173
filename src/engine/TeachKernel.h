// One teaching epoch for a network whose layer sizes are known when the program is built
// (the calculator's 4-4-4-1). Every loop has a fixed length and the epoch's weights sit in
// one local block, so the compiler turns a pattern presentation into one straight run of
// code the processor can overlap. It performs the IEEE operations of the network's own
// steps (Propagate, PatternError, CalcDeltas, AdjustWeights) in the same order, so the
// weights come out the same to the last bit. Used only by NeuralBaseComp.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "engine/NeuralBaseComp.h"

namespace qv::detail {

template <int... Sizes>
class TTeachKernel {
  static constexpr int Count = sizeof...(Sizes);
  static constexpr std::array<int, Count> Size{Sizes...};
  static_assert(Count >= 2 && ((Sizes > 0) && ...));

  // Offsets of each layer's neurons in Y and D, and of its weight rows in W and P.
  static constexpr int NeuronAt(int a) {
    int Offset = 0;
    for (int i = 0; i < a; ++i) Offset += Size[static_cast<std::size_t>(i)];
    return Offset;
  }
  static constexpr int WeightsAt(int a) {
    int Offset = 0;
    for (int i = 1; i < a; ++i) Offset += Size[static_cast<std::size_t>(i)] * (Size[static_cast<std::size_t>(i) - 1] + 1);
    return Offset;
  }
  static constexpr int Neurons = NeuronAt(Count);
  static constexpr int Weights = WeightsAt(Count);

public:
  /// Teaches one epoch when Net's layers have exactly these sizes and every neuron beyond
  /// the input layer is a back-propagation neuron computing through Net's own Transfer
  /// with one weight per input plus the bias; returns false, having changed nothing,
  /// otherwise. Presents the patterns in Net.PatternOrder, keeps the
  /// epoch's error figures in Net, and leaves every weight, last change, delta, output and
  /// target value in the neurons as the network's own steps would.
  static bool TeachEpoch(TNeuralNetBP& Net) {
    if (Net.LayerCount() != Count) return false;
    TTeachKernel K;
    if (!K.Load(Net, std::make_index_sequence<Count - 1>{})) return false;
    const double Threshold = Net.IdentThreshold;
    double ErrorSum = Net.TeachErrorSum;
    double MaxError = Net.EpochMaxTeachError;
    int Identified = Net.TeachIdentified;
    const double* LastTarget = nullptr;
    const int PatternCount = Net.PatternCount();
    for (int p = 0; p < PatternCount; ++p) {
      const auto r = static_cast<std::size_t>(Net.PatternOrder[static_cast<std::size_t>(p)]);
      LastTarget = Net.OutputPatterns[r].data();
      const double E = K.Present(Net, Net.InputPatterns[r].data(), LastTarget);
      if (E < Threshold) ++Identified;
      ErrorSum = ErrorSum + E;
      if (p == 0 || E > MaxError) MaxError = E;
    }
    Net.TeachErrorSum = ErrorSum;
    Net.EpochMaxTeachError = MaxError;
    Net.TeachIdentified = Identified;
    K.Store(Net, std::make_index_sequence<Count - 1>{});
    if (LastTarget) CopyRow<Size[Count - 1]>(Net.TargetOutputs.data(), LastTarget);
    return true;
  }

private:
  double W[Weights];  // layer by layer, one row of inputs + bias per neuron
  double P[Weights];  // the last change of each weight
  double Y[Neurons];  // outputs, layer 0 holding the inputs
  double D[Neurons];  // deltas (layer 0 unused)

  // Copies n doubles as plain moves: a short memcpy here becomes a string instruction
  // whose start-up costs more than the copy.
  template <std::size_t... I>
  [[gnu::always_inline]] static void CopyRow(double* To, const double* From, std::index_sequence<I...>) {
    ((To[I] = From[I]), ...);
  }
  template <int n>
  [[gnu::always_inline]] static void CopyRow(double* To, const double* From) {
    CopyRow(To, From, std::make_index_sequence<n>{});
  }

  // Copies the weights and their last changes of layer a out of its neurons, checking
  // the layer's shape.
  template <int a>
  bool LoadLayer(const TNeuralNetBP& Net) {
    constexpr int n = Size[a - 1] + 1, m = Size[a];
    const auto& Neurons = Net.Layers[a]->Neurons;
    if (Neurons.size() != m) return false;
    for (int k = 0; k < m; ++k) {
      const TNeuron* N = Neurons[static_cast<std::size_t>(k)].get();
      if (!N || !N->IsBackProp()) return false;
      const auto& B = static_cast<const TNeuronBP&>(*N);
      if (!B.TransferFunc.IsBoundTo(&Net, &TNeuralNetBP::Transfer) || B.Weights.size() != n ||
          B.PrevDeltaWeights.size() != n)
        return false;
      CopyRow<n>(W + WeightsAt(a) + k * n, B.Weights.data());
      CopyRow<n>(P + WeightsAt(a) + k * n, B.PrevDeltaWeights.data());
    }
    return true;
  }

  // Writes the weights, last changes, deltas and outputs of layer a back into its neurons.
  template <int a>
  void StoreLayer(TNeuralNetBP& Net) const {
    constexpr int n = Size[a - 1] + 1, m = Size[a];
    const auto& Neurons = Net.Layers[a]->Neurons;
    for (int k = 0; k < m; ++k) {
      auto& B = static_cast<TNeuronBP&>(*Neurons[static_cast<std::size_t>(k)]);
      B.NeuronOutput = Y[NeuronAt(a) + k];
      B.Delta = D[NeuronAt(a) + k];
      CopyRow<n>(B.Weights.data(), W + WeightsAt(a) + k * n);
      CopyRow<n>(B.PrevDeltaWeights.data(), P + WeightsAt(a) + k * n);
    }
  }

  template <std::size_t... I>
  bool Load(const TNeuralNetBP& Net, std::index_sequence<I...>) {
    const auto& Inputs = Net.Layers[0]->Neurons;
    if (Inputs.size() != Size[0]) return false;
    for (const auto& N : Inputs)
      if (!N) return false;
    return (LoadLayer<static_cast<int>(I) + 1>(Net) && ...);
  }
  template <std::size_t... I>
  void Store(TNeuralNetBP& Net, std::index_sequence<I...>) const {
    const auto& Inputs = Net.Layers[0]->Neurons;
    for (int i = 0; i < Size[0]; ++i) Inputs[static_cast<std::size_t>(i)]->NeuronOutput = Y[i];
    (StoreLayer<static_cast<int>(I) + 1>(Net), ...);
  }

  // Propagate for layer a.
  template <int a>
  void Forward(const TNeuralNetBP& Net) {
    constexpr int n = Size[a - 1], m = Size[a];
    const double* X = Y + NeuronAt(a - 1);
    for (int k = 0; k < m; ++k) {
      const double* Row = W + WeightsAt(a) + k * (n + 1);
      double Sum = 0;
      for (int i = 0; i < n; ++i) Sum = Row[i] * X[i] + Sum;
      Sum = Row[n] + Sum;
      Y[NeuronAt(a) + k] = Net.TNeuralNetBP::Transfer(Sum);
    }
  }

  // CalcDeltas for hidden layer a, from the deltas of layer a + 1.
  template <int a>
  void Backward(const TNeuralNetBP& Net) {
    constexpr int n = Size[a], m = Size[a + 1];
    for (int i = 0; i < n; ++i) {
      double Sum = 0;
      for (int j = 0; j < m; ++j) Sum = W[WeightsAt(a + 1) + j * (n + 1) + i] * D[NeuronAt(a + 1) + j] + Sum;
      D[NeuronAt(a) + i] = Net.TNeuralNetBP::TransferDerivative(Y[NeuronAt(a) + i]) * Sum;
    }
  }

  // AdjustWeights for layer a.
  template <int a>
  void Adjust(double Eta, double Mu) {
    constexpr int n = Size[a - 1], m = Size[a];
    const double* X = Y + NeuronAt(a - 1);
    for (int k = 0; k < m; ++k) {
      double* Row = W + WeightsAt(a) + k * (n + 1);
      double* Prev = P + WeightsAt(a) + k * (n + 1);
      const double Delta = D[NeuronAt(a) + k];
      const double Step = -Eta * Delta;
      for (int i = 0; i < n; ++i) {
        const double Change = X[i] * Step + Prev[i] * Mu;
        Row[i] = Row[i] + Change;
        Prev[i] = Change;
      }
      const double Change = Prev[n] * Mu + (-Eta) * Delta;  // the bias weight, input 1
      Row[n] = Row[n] + Change;
      Prev[n] = Change;
    }
  }

  template <std::size_t... I>
  void ForwardAll(const TNeuralNetBP& Net, std::index_sequence<I...>) {
    (Forward<static_cast<int>(I) + 1>(Net), ...);
  }
  template <std::size_t... I>
  void BackwardAll(const TNeuralNetBP& Net, std::index_sequence<I...>) {
    (Backward<Count - 2 - static_cast<int>(I)>(Net), ...);
  }
  template <std::size_t... I>
  void AdjustAll(double Eta, double Mu, std::index_sequence<I...>) {
    (Adjust<static_cast<int>(I) + 1>(Eta, Mu), ...);
  }

  // One pattern: forward, error, deltas, weight changes. Returns the pattern error.
  [[gnu::always_inline]] double Present(const TNeuralNetBP& Net, const double* Inputs, const double* Targets) {
    for (int i = 0; i < Size[0]; ++i) Y[i] = Inputs[i];
    ForwardAll(Net, std::make_index_sequence<Count - 1>{});
    constexpr int Out = NeuronAt(Count - 1);
    double Sum = 0;
    for (int i = 0; i < Size[Count - 1]; ++i) {
      const double Difference = Y[Out + i] - Targets[i];
      Sum = Sum + Difference * Difference;
    }
    for (int i = 0; i < Size[Count - 1]; ++i)
      D[Out + i] = (Y[Out + i] - Targets[i]) * Net.TNeuralNetBP::TransferDerivative(Y[Out + i]);
    BackwardAll(Net, std::make_index_sequence<Count - 2>{});
    AdjustAll(Net.TeachRate(), Net.Momentum(), std::make_index_sequence<Count - 1>{});
    return 0.5 * Sum;
  }
};

}  // namespace qv::detail
