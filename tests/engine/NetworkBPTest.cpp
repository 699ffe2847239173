/*
 * Tests for the back-propagation network TNeuralNetBP: its defaults, how AddLayer, DeleteLayer and
 * ResetNetwork rebuild layers depending on AutoInit, how property setters fall back to defaults
 * when given out-of-range values, and how Compute and the transfer function behave on good and bad
 * input. Watch ties counters to the init and neuron-created events, so a test can see how many
 * rebuilds one change causes. LayerSizes reduces the network to a list of neuron counts for
 * comparison. Several tests check that a failed change either leaves the layers untouched or
 * leaves every slot filled.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "../ErrorMessage.h"
#include "engine/NeuralBaseComp.h"

using namespace qv;

namespace {

// Tallies of the three network events; a test may reset NeuronCreated itself to get per-build
// counts.
struct EventCounts {
  int BeforeInit = 0, AfterInit = 0, NeuronCreated = 0;
};

// The handlers capture Counts by reference, so Counts must outlive any event that Net fires.
void Watch(TNeuralNetBP& Net, EventCounts& Counts) {
  Net.OnBeforeInit = [&](TObject*) { ++Counts.BeforeInit; };
  Net.OnAfterInit = [&](TObject*) { ++Counts.AfterInit; };
  Net.OnAfterNeuronCreated = [&](TObject*) { ++Counts.NeuronCreated; };
}

// Neuron count of each layer in order, for example {4, 4, 4, 1}.
std::vector<int> LayerSizes(const TNeuralNetBP& Net) {
  std::vector<int> Sizes;
  for (int i = 0; i < Net.LayerCount(); ++i) Sizes.push_back(Net.Layer(i).NeuronCount());
  return Sizes;
}

}  // namespace

// A fresh network has one layer of zero neurons, which is why NeuronsInLayer lists a single "0".
TEST(NetworkBP, NewNetworkHasOneEmptyLayerAndTheDefaults) {
  TNeuralNetBP Net(nullptr);
  EXPECT_EQ(Net.LayerCount(), 1);
  EXPECT_EQ(Net.InputNeuronCount(), 0);
  EXPECT_EQ(Net.OutputNeuronCount(), 0);
  EXPECT_EQ(Net.NeuronsInLayer().Items(), (std::vector<std::string>{"0"}));
  EXPECT_EQ(Net.Alpha(), 1);
  EXPECT_EQ(Net.EpochCount(), 10000);
  EXPECT_EQ(Net.Momentum(), 0.9);
  EXPECT_EQ(Net.TeachRate(), 0.1);
  EXPECT_TRUE(Net.Epoch());
  EXPECT_FALSE(Net.ContinueTeach());
  EXPECT_TRUE(Net.AutoInit());
  EXPECT_EQ(Net.PatternCount(), 0);
  EXPECT_EQ(Net.TestPatternCount(), 0);
  EXPECT_EQ(Net.CurrentEpoch, 0);
}

TEST(NetworkBP, AddLayerRebuildsAfterEveryChange) {
  TNeuralNetBP Net(nullptr);
  EventCounts Counts;
  Watch(Net, Counts);
  std::vector<int> CreatedPerBuild;
  // This replaces Watch's handler, so each build records how many neurons it created and then
  // restarts the tally.
  Net.OnAfterInit = [&](TObject*) {
    ++Counts.AfterInit;
    CreatedPerBuild.push_back(Counts.NeuronCreated);
    Counts.NeuronCreated = 0;
  };
  // ResetNetwork causes one build, and each AddLayer causes another, five builds in all. The
  // per-build counts 0, 0, 4, 8, 9 equal the neurons outside layer 0, so input neurons raise no
  // neuron-created event.
  Net.ResetNetwork();
  for (int Size : {4, 4, 4, 1}) Net.AddLayer(Size);

  EXPECT_EQ(LayerSizes(Net), (std::vector<int>{4, 4, 4, 1}));
  EXPECT_EQ(Counts.BeforeInit, 5);
  EXPECT_EQ(Counts.AfterInit, 5);
  EXPECT_EQ(CreatedPerBuild, (std::vector<int>{0, 0, 4, 8, 9}));
  for (int a = 1; a < 4; ++a)
    for (int i = 0; i < Net.Layer(a).NeuronCount(); ++i) {
      const TNeuronBP& N = Net.LayerBP(a).NeuronBP(i);
      // Every neuron after layer 0 has 5 zeroed weights: one for each of the 4 neurons before it,
      // plus a bias.
      EXPECT_EQ(N.Weights, TVectorFloat(5, 0.0));
      EXPECT_EQ(N.PrevDeltaWeights, TVectorFloat(5, 0.0));
      EXPECT_TRUE(N.TransferFunc);
    }
  // TargetOutputs is sized to the output layer, which has 1 neuron.
  EXPECT_EQ(Net.TargetOutputs.size(), 1u);
  EXPECT_EQ(Net.NeuronsInLayer().Items(), (std::vector<std::string>{"4", "4", "4", "1"}));
}

// With AutoInit off, AddLayer only records the size, and after ResetNetwork no layer exists until
// InitNetwork builds the whole list.
TEST(NetworkBP, WithoutAutoInitNothingIsBuiltUntilInitNetwork) {
  TNeuralNetBP Net(nullptr);
  Net.SetAutoInit(false);
  Net.ResetNetwork();
  for (int Size : {4, 4, 4, 1}) Net.AddLayer(Size);
  EXPECT_EQ(Net.LayerCount(), 0);
  Net.InitNetwork();
  EXPECT_EQ(LayerSizes(Net), (std::vector<int>{4, 4, 4, 1}));
}

TEST(NetworkBP, AddLayerRejectsNegativeCountsAndAcceptsZero) {
  TNeuralNetBP Net(nullptr);
  Net.ResetNetwork();
  Net.AddLayer(3);
  try {
    Net.AddLayer(-1);
    FAIL() << "no error";
  } catch (const ENeuronCountError& E) {
    EXPECT_EQ(E.Message(), "Неправильно указано количество нейронов");
  }
  // The rejected -1 is neither added to the size list nor built.
  EXPECT_EQ(Net.NeuronsInLayer().Items(), (std::vector<std::string>{"3"}));
  EXPECT_EQ(LayerSizes(Net), (std::vector<int>{3}));

  // Zero is accepted and gives an empty output layer, so there are no outputs and no targets.
  Net.AddLayer(0);
  EXPECT_EQ(LayerSizes(Net), (std::vector<int>{3, 0}));
  EXPECT_EQ(Net.OutputNeuronCount(), 0);
  EXPECT_TRUE(Net.TargetOutputs.empty());
}

// Put validates the text before any rebuild. Layer 0 keeps its address, which shows nothing was
// replaced, for every rejected form, including a leading space and a fraction.
TEST(NetworkBP, AMalformedLayerEntryIsRejectedBeforeAnyLayerIsReplaced) {
  TNeuralNetBP Net(nullptr);
  Net.ResetNetwork();
  Net.AddLayer(2);
  Net.AddLayer(1);
  const TLayer* Before = &Net.Layer(0);
  for (const char* Bad : {"x", "-1", "", "1.5", " 2"}) {
    SCOPED_TRACE(Bad);
    EXPECT_THROW(Net.NeuronsInLayer().Put(1, Bad), ENeuronCountError);
    EXPECT_EQ(&Net.Layer(0), Before);
    EXPECT_EQ(LayerSizes(Net), (std::vector<int>{2, 1}));
  }
}

// Each case pins a bound: Alpha keeps 0.01 and 10 but stores 1 for 0.009 or 10.5. TeachRate keeps
// 1 but stores 0.1 for 0 or 1.5. Momentum keeps 0 and 1 but stores 0.9 outside them. EpochCount
// stores 1 for 0 or -5.
TEST(NetworkBP, PropertySettersStoreTheDefaultOutOfRange) {
  struct Case {
    const char* Name;
    std::function<void(TNeuralNetBP&, double)> Set;
    std::function<double(const TNeuralNetBP&)> Get;
    double Value, Expected;
  };
  const auto Alpha = [](TNeuralNetBP& N, double V) { N.SetAlpha(V); };
  const auto GetAlpha = [](const TNeuralNetBP& N) { return N.Alpha(); };
  const auto Rate = [](TNeuralNetBP& N, double V) { N.SetTeachRate(V); };
  const auto GetRate = [](const TNeuralNetBP& N) { return N.TeachRate(); };
  const auto Mom = [](TNeuralNetBP& N, double V) { N.SetMomentum(V); };
  const auto GetMom = [](const TNeuralNetBP& N) { return N.Momentum(); };
  const auto Epochs = [](TNeuralNetBP& N, double V) { N.SetEpochCount(static_cast<int>(V)); };
  const auto GetEpochs = [](const TNeuralNetBP& N) { return static_cast<double>(N.EpochCount()); };
  const Case Cases[] = {
      {"Alpha", Alpha, GetAlpha, 0.01, 0.01}, {"Alpha", Alpha, GetAlpha, 10, 10},
      {"Alpha", Alpha, GetAlpha, 0.009, 1},   {"Alpha", Alpha, GetAlpha, 10.5, 1},
      {"Alpha", Alpha, GetAlpha, 0, 1},       {"Alpha", Alpha, GetAlpha, -1, 1},
      {"TeachRate", Rate, GetRate, 1, 1},     {"TeachRate", Rate, GetRate, 0, 0.1},
      {"TeachRate", Rate, GetRate, 1.5, 0.1}, {"TeachRate", Rate, GetRate, 0.3, 0.3},
      {"Momentum", Mom, GetMom, 0, 0},        {"Momentum", Mom, GetMom, 1, 1},
      {"Momentum", Mom, GetMom, -0.1, 0.9},   {"Momentum", Mom, GetMom, 1.1, 0.9},
      {"EpochCount", Epochs, GetEpochs, 0, 1}, {"EpochCount", Epochs, GetEpochs, -5, 1},
      {"EpochCount", Epochs, GetEpochs, 7, 7},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.Name) + " " + std::to_string(C.Value));
    TNeuralNetBP Net(nullptr);
    C.Set(Net, 0.5);  // a valid value other than the default first (EpochCount: 0 gives 1)
    // For out-of-range input, the expected result is the default and not 0.5, which shows the
    // setter overwrites the stored value rather than ignoring the call.
    C.Set(Net, C.Value);
    EXPECT_EQ(C.Get(Net), C.Expected);
  }
}

// The output at input 0 is 0.5 for every Alpha. With Alpha 2, Transfer(1) = 1/(1+e^-2) ≈ 0.8808.
// TransferDerivative takes an output value and gives 0.25·Alpha at output 0.5.
TEST(NetworkBP, TransferAndDerivative) {
  TNeuralNetBP Net(nullptr);
  for (double A : {0.01, 1.0, 2.0, 10.0}) {
    Net.SetAlpha(A);
    EXPECT_EQ(Net.Transfer(0), 0.5);
    EXPECT_EQ(Net.TransferDerivative(0.5), 0.25 * A);
  }
  Net.SetAlpha(2);
  EXPECT_NEAR(Net.Transfer(1), 0.880797, 1e-6);
  EXPECT_DOUBLE_EQ(Net.Transfer(1), 1 / (1 + std::exp(-2.0)));
}

TEST(NetworkBP, ComputeAndOutputValue) {
  TNeuralNetBP Net(nullptr);
  Net.ResetNetwork();
  Net.AddLayer(2);
  Net.AddLayer(1);
  // The bias weight comes last and meets an input of 1: 0.5·2 − 1·3 + 0.25 = −1.75, and the
  // logistic of that is ≈ 0.148.
  Net.LayerBP(1).NeuronBP(0).Weights = {0.5, -1, 0.25};
  Net.Compute(TVectorFloat{2, 3});
  EXPECT_NEAR(Net.OutputValue(0), 1 / (1 + std::exp(1.75)), 1e-15);
  EXPECT_NEAR(Net.OutputValue(0), 0.148047, 1e-6);

  try {
    // A wrong input length raises before any input is stored, so layer 0 still holds the 2 from
    // the earlier call.
    Net.Compute(TVectorFloat{1, 2, 3});
    FAIL() << "no error";
  } catch (const EInOutDimensionError& E) {
    EXPECT_EQ(E.Message(), "Неправильно установлено количество входных нейронов");
  }
  EXPECT_EQ(Net.Layer(0).Neuron(0).NeuronOutput, 2);  // inputs unchanged
  try {
    // Only output index 0 exists in a one-neuron output layer.
    Net.OutputValue(1);
    FAIL() << "no error";
  } catch (const ERangeError& E) {
    EXPECT_EQ(E.Message(), "Неправильно указан номер нейрона 1");
  }
}

TEST(NetworkBP, DeleteLayerWithAutoInitRebuildsFromTheShortenedList) {
  TNeuralNetBP Net(nullptr);
  Net.ResetNetwork();
  for (int Size : {4, 4, 4, 1}) Net.AddLayer(Size);
  // With AutoInit on, the entry is removed from the list and the network rebuilt, so the output
  // neuron again has 4 + 1 weights. Index 3 is then past the three remaining layers.
  Net.DeleteLayer(1);
  EXPECT_EQ(LayerSizes(Net), (std::vector<int>{4, 4, 1}));
  EXPECT_EQ(Net.NeuronsInLayer().Items(), (std::vector<std::string>{"4", "4", "1"}));
  EXPECT_EQ(Net.LayerBP(2).NeuronBP(0).Weights.size(), 5u);
  try {
    Net.DeleteLayer(3);
    FAIL() << "no error";
  } catch (const ERangeError& E) {
    EXPECT_EQ(E.Message(), "Неправильно указан номер слоя 3");
  }
}

TEST(NetworkBP, DeleteLayerWithoutAutoInitShiftsLayerShapes) {
  TNeuralNetBP Net(nullptr);
  Net.ResetNetwork();
  for (int Size : {2, 3, 1}) Net.AddLayer(Size);
  Net.SetAutoInit(false);
  // Without a rebuild, each layer after the deleted one takes the shape of the next. That copy
  // carries LayerIndex and neuron count but no weights, so the weights stay empty until
  // InitNetwork gives them 2 + 1 = 3.
  Net.DeleteLayer(1);
  EXPECT_EQ(LayerSizes(Net), (std::vector<int>{2, 1}));
  EXPECT_EQ(Net.Layer(1).LayerIndex, 2);  // the shape came from the old layer 2
  EXPECT_TRUE(Net.Layer(1).Neuron(0).Weights.empty());
  EXPECT_EQ(Net.NeuronsInLayer().Items(), (std::vector<std::string>{"2", "1"}));
  Net.InitNetwork();
  EXPECT_EQ(Net.LayerBP(1).NeuronBP(0).Weights.size(), 3u);
}

// The first call finds the default one-entry list and fires one init pair, leaving no layers and
// an empty list. The second call therefore fires nothing.
TEST(NetworkBP, ResetNetworkFiresInitEventsOnlyForANonEmptyList) {
  TNeuralNetBP Net(nullptr);
  EventCounts Counts;
  Watch(Net, Counts);
  Net.ResetNetwork();
  EXPECT_EQ(Net.LayerCount(), 0);
  EXPECT_EQ(Counts.BeforeInit, 1);
  EXPECT_EQ(Counts.AfterInit, 1);
  Net.ResetNetwork();
  EXPECT_EQ(Counts.BeforeInit, 1);
  EXPECT_EQ(Net.InputNeuronCount(), 0);
  EXPECT_EQ(Net.OutputNeuronCount(), 0);
}

TEST(NetworkBP, AFailedRebuildLeavesNoEmptySlots) {
  // A handler that raises while the network is rebuilt, and a description too large to
  // build: either way every layer and neuron slot holds something and Compute works.
  struct TCase {
    const char* Name;
    int Count;
    bool Raise;
  };
  // Both cases must make AddLayer throw. Afterwards Compute must still accept 4 inputs, and with
  // all-zero weights the output is the logistic of 0, which is 0.5.
  for (const TCase& C : {TCase{"raising handler", 3, true}, TCase{"20 000 000 neurons", 20'000'000, false}}) {
    SCOPED_TRACE(C.Name);
    TNeuralNetBP Net(nullptr);
    Net.ResetNetwork();
    for (int Size : {4, 4, 4, 1}) Net.AddLayer(Size);
    if (C.Raise) Net.OnAfterNeuronCreated = [](TObject*) { throw Exception("handler"); };
    EXPECT_THROW(Net.AddLayer(C.Count), Exception);
    Net.OnAfterNeuronCreated = nullptr;
    for (int a = 0; a < Net.LayerCount(); ++a)
      for (const auto& N : Net.Layer(a).Neurons) EXPECT_NE(N, nullptr);
    Net.Compute(TVectorFloat{0.1, 0.2, 0.3, 0.4});
    EXPECT_EQ(Net.OutputValue(0), 0.5);  // all weights 0
  }
}

// SetLayerCount and SetNeuronCount add empty slots. Compute, Propagate, CalcDeltas and
// AdjustWeights each refuse them with SLayerNotBuilt, naming the layer that holds the slot: 4, 2
// or 0.
TEST(NetworkBP, EmptySlotsAreRefusedWithAnEngineError) {
  struct TCase {
    const char* Name;
    std::function<void(TNeuralNetBP&)> Change;
    std::string Message;
  };
  const std::vector<TCase> Cases = {
      {"a layer slot added", [](TNeuralNetBP& Net) { Net.SetLayerCount(5); }, FormatMessage(SLayerNotBuilt, 4)},
      {"neuron slots added", [](TNeuralNetBP& Net) { Net.Layer(2).SetNeuronCount(6); }, FormatMessage(SLayerNotBuilt, 2)},
      {"input slots added", [](TNeuralNetBP& Net) { Net.Layer(0).SetNeuronCount(6); }, FormatMessage(SLayerNotBuilt, 0)},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TNeuralNetBP Net(nullptr);
    Net.ResetNetwork();
    for (int Size : {4, 4, 4, 1}) Net.AddLayer(Size);
    C.Change(Net);
    // The input length follows InputNeuronCount, so in the input-slot case the vector has 6
    // entries. It therefore passes the dimension check and reaches the slot check.
    TVectorFloat In(static_cast<std::size_t>(Net.InputNeuronCount()), 0.5);
    EXPECT_EQ(test::MessageOf([&] { Net.Compute(In); }), C.Message);
    EXPECT_EQ(test::MessageOf([&] { Net.Propagate(); }), C.Message);
    EXPECT_EQ(test::MessageOf([&] { Net.CalcDeltas(); }), C.Message);
    EXPECT_EQ(test::MessageOf([&] { Net.AdjustWeights(); }), C.Message);
  }
}

// With no layers, PatternError is 0, CalcDeltas and AdjustWeights do nothing, and an empty input
// is accepted. Any non-empty input is still a dimension error.
TEST(NetworkBP, ANetworkWithoutLayersComputesNothing) {
  TNeuralNetBP Net(nullptr);
  Net.ResetNetwork();
  EXPECT_EQ(Net.PatternError(), 0);
  Net.CalcDeltas();
  Net.AdjustWeights();
  Net.Compute(TVectorFloat{});
  EXPECT_EQ(Net.LayerCount(), 0);
  EXPECT_THROW(Net.Compute(TVectorFloat{1}), EInOutDimensionError);
}
