/*
 * Tests for the vector and matrix helpers, single neurons and layers. A plain TNeuron outputs the
 * weighted sum of its inputs. TNeuronBP adds a trailing bias weight and applies TransferFunc. A
 * layer owns its neurons through the unique pointers in Neurons, and Neuron and NeuronBP refuse a
 * slot that is empty or holds the wrong kind.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/NeuralBaseComp.h"
#include "rtl/Random.h"

using namespace qv;

namespace {
double Logistic(double X) { return 1 / (1 + std::exp(-X)); }
}  // namespace

TEST(VectorTypes, GrowingAndResizingKeepValuesAndFillZeros) {
  TVectorFloat V{1.5, -2};
  V.resize(4);
  EXPECT_EQ(V, (TVectorFloat{1.5, -2, 0, 0}));

  TMatrixFloat M{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  // ResizeMatrix keeps the top-left values, drops extra rows and fills new cells with 0. Zero rows
  // empties the matrix.
  ResizeMatrix(M, 2, 4);
  EXPECT_EQ(M, (TMatrixFloat{{1, 2, 3, 4}, {5, 6, 7, 8}}));
  ResizeMatrix(M, 3, 5);
  EXPECT_EQ(M, (TMatrixFloat{{1, 2, 3, 4, 0}, {5, 6, 7, 8, 0}, {0, 0, 0, 0, 0}}));
  ResizeMatrix(M, 0, 5);
  EXPECT_TRUE(M.empty());
}

TEST(Neuron, PlainNeuronComputesTheWeightedSum) {
  TLayer Layer(1, 1);
  TNeuron& N = Layer.Neuron(0);
  N.Weights = {0.5, -1};
  const TVectorFloat Inputs{2, 3};
  // 0.5·2 + (−1)·3 = −2, with no bias and no transfer.
  N.Compute(Inputs);
  EXPECT_DOUBLE_EQ(N.NeuronOutput, -2);
}

TEST(Neuron, BPNeuronAddsTheBiasAndAppliesTheTransfer) {
  TLayerBP Layer(1, 1);
  TNeuronBP& N = Layer.NeuronBP(0);
  N.Weights = {0.5, -1, 0.25};
  N.TransferFunc = Logistic;
  const TVectorFloat Inputs{2, 3};
  N.Compute(Inputs);
  EXPECT_NEAR(N.NeuronOutput, 1 / (1 + std::exp(1.75)), 1e-15);
  EXPECT_NEAR(N.NeuronOutput, 0.148047, 1e-6);

  // With no inputs, the single weight acts as the bias alone, so the output is the logistic of
  // 0.7.
  N.Weights = {0.7};
  N.Compute({});
  EXPECT_DOUBLE_EQ(N.NeuronOutput, Logistic(0.7));
}

// Valid weight indexes run from 0 to size − 1, and the message carries the rejected index.
TEST(Neuron, WeightIndexOutsideTheVectorIsARangeError) {
  TLayerBP Layer(1, 1);
  TNeuronBP& N = Layer.NeuronBP(0);
  N.SetWeightCount(2);
  for (int Index : {-1, 2}) {
    SCOPED_TRACE(Index);
    try {
      N.GetWeight(Index);
      FAIL() << "no error";
    } catch (const ERangeError& E) {
      EXPECT_EQ(E.Message(), "Неправильно указан номер веса " + std::to_string(Index));
    }
    EXPECT_THROW(N.SetWeight(Index, 1), ERangeError);
    EXPECT_THROW(N.SetPrevDeltaWeight(Index, 1), ERangeError);
  }
  N.SetWeight(1, 3.5);
  EXPECT_EQ(N.Weights, (TVectorFloat{0, 3.5}));
}

TEST(Neuron, RandomizeWeightsGivesValuesInTheUnitInterval) {
  // A fixed seed makes the drawn weights repeatable between runs.
  RandSeed(7);
  TLayer Layer(1, 1);
  TNeuron& N = Layer.Neuron(0);
  N.RandomizeWeights();  // no weights: nothing happens
  EXPECT_TRUE(N.Weights.empty());
  N.SetWeightCount(200);
  N.RandomizeWeights();
  for (double W : N.Weights) {
    EXPECT_GE(W, 0.0);
    EXPECT_LT(W, 1.0);
  }
  EXPECT_NE(N.Weights[0], N.Weights[1]);
}

TEST(Layer, CreateAssignAndNeuronCount) {
  TLayer Empty(2, 0);
  EXPECT_EQ(Empty.LayerIndex, 2);
  EXPECT_EQ(Empty.NeuronCount(), 0);

  TLayerBP Source(3, 2);
  Source.NeuronBP(0).Weights = {1, 2};
  TLayerBP Target(0, 4);
  const TNeuron* Before = &Target.Neuron(0);
  // Assign copies LayerIndex and the neuron count but creates new neurons. These have empty
  // weights, no TransferFunc and OwnerLayer set to the target.
  Target.Assign(Source);
  EXPECT_EQ(Target.LayerIndex, 3);
  ASSERT_EQ(Target.NeuronCount(), 2);
  EXPECT_NE(&Target.Neuron(0), Before);
  EXPECT_TRUE(Target.NeuronBP(0).Weights.empty());
  EXPECT_EQ(Target.Neuron(0).OwnerLayer, &Target);
  EXPECT_FALSE(Target.NeuronBP(1).TransferFunc);

  TLayer Plain(5, 3);
  Plain.Assign(Empty);
  EXPECT_EQ(Plain.LayerIndex, 2);
  EXPECT_EQ(Plain.NeuronCount(), 0);

  // A back-propagation layer takes only its own kind.
  EXPECT_THROW(Target.Assign(Plain), EInvalidCast);
  // The refused Assign leaves the target's two neurons in place.
  EXPECT_EQ(Target.NeuronCount(), 2);
}

TEST(Layer, SetNeuronCountOnlyChangesTheLength) {
  TLayer L(0, 2);
  const TNeuron* First = &L.Neuron(0);
  // Setting the same count keeps the existing neurons. Growing adds null slots, which Neuron
  // refuses.
  L.SetNeuronCount(2);
  EXPECT_EQ(&L.Neuron(0), First);
  L.SetNeuronCount(3);
  EXPECT_EQ(L.NeuronCount(), 3);
  EXPECT_EQ(L.Neurons[2], nullptr);
  EXPECT_THROW(L.Neuron(2), ERangeError);
}

// NeuronBP refuses a slot that holds a plain TNeuron.
TEST(Layer, NeuronBPOfAPlainNeuronIsAnInvalidCast) {
  TLayerBP L(0, 1);
  L.Neurons[0] = std::make_unique<TNeuron>(&L);
  EXPECT_THROW(L.NeuronBP(0), EInvalidCast);
}
