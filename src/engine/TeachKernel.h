// One teaching epoch for a network whose layer sizes are known when the program is built
// (the calculator's 4-4-4-1): the neurons' weights are copied into one flat block, the
// patterns are presented through the teaching rule over that block, and the block is copied
// back. It performs the operations of the network's own steps (Propagate, PatternError,
// CalcDeltas, AdjustWeights) in the same order, with the C library's exp, so the weights come
// out the same to the last bit. Used only by NeuralBaseComp.cpp.
#pragma once

#include <cmath>
#include <cstddef>
#include <memory>
#include <utility>

#include "engine/NetworkBlock.h"
#include "engine/NeuralBaseComp.h"

namespace qv::detail {

template <int... Sizes>
class TTeachKernel {
  using TBlock = TNetworkBlock<double, Sizes...>;
  static constexpr int Count = TBlock::LayerCount;
  static constexpr auto Size = TBlock::Size;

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
    const double Alpha = Net.Alpha(), Eta = Net.TeachRate(), Mu = Net.Momentum();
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
      const double E = K.B.Present(Net.InputPatterns[r].data(), LastTarget, Alpha, Eta, Mu, CExp);
      rule::CountPatternError(E, Threshold, p, Identified, ErrorSum, MaxError);
    }
    Net.TeachErrorSum = ErrorSum;
    Net.EpochMaxTeachError = MaxError;
    Net.TeachIdentified = Identified;
    K.Store(Net, std::make_index_sequence<Count - 1>{});
    if (LastTarget) CopyRow<Size[Count - 1]>(Net.TargetOutputs.data(), LastTarget);
    return true;
  }

private:
  static double CExp(double X) { return std::exp(X); }

  TBlock B;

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
      const auto& BP = static_cast<const TNeuronBP&>(*N);
      if (!BP.TransferFunc.IsBoundTo(&Net, &TNeuralNetBP::Transfer) || BP.Weights.size() != n ||
          BP.PrevDeltaWeights.size() != n)
        return false;
      CopyRow<n>(B.W + TBlock::WeightsAt(a) + k * n, BP.Weights.data());
      CopyRow<n>(B.P + TBlock::WeightsAt(a) + k * n, BP.PrevDeltaWeights.data());
    }
    return true;
  }

  // Writes the weights, last changes, deltas and outputs of layer a back into its neurons.
  template <int a>
  void StoreLayer(TNeuralNetBP& Net) const {
    constexpr int n = Size[a - 1] + 1, m = Size[a];
    const auto& Neurons = Net.Layers[a]->Neurons;
    for (int k = 0; k < m; ++k) {
      auto& BP = static_cast<TNeuronBP&>(*Neurons[static_cast<std::size_t>(k)]);
      BP.NeuronOutput = B.Y[TBlock::NeuronAt(a) + k];
      BP.Delta = B.D[TBlock::NeuronAt(a) + k];
      CopyRow<n>(BP.Weights.data(), B.W + TBlock::WeightsAt(a) + k * n);
      CopyRow<n>(BP.PrevDeltaWeights.data(), B.P + TBlock::WeightsAt(a) + k * n);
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
    for (int i = 0; i < Size[0]; ++i) Inputs[static_cast<std::size_t>(i)]->NeuronOutput = B.Y[i];
    (StoreLayer<static_cast<int>(I) + 1>(Net), ...);
  }
};

}  // namespace qv::detail
