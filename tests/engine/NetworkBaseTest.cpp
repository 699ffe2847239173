/*
 * Tests for the base network TNeuralNet and its pattern store. BuildLayers makes layers from a
 * list of sizes, with no bias weights. InputPatterns and OutputPatterns are row-aligned matrices
 * that grow and shrink together. The fixture's 3-2-1 network means each pattern needs 3 inputs and
 * 1 output. The tests also check that the base class leaves layer addition and deletion abstract,
 * and that bad layer or pattern indexes raise ERangeError.
 */
#include <gtest/gtest.h>

#include "engine/NeuralBaseComp.h"
#include "../ErrorMessage.h"

using namespace qv;
using test::MessageOf;

namespace {

// A network of 3, 2 and 1 plain neurons.
struct NetworkBase : ::testing::Test {
  TNeuralNet Net{nullptr};
  void SetUp() override { Net.BuildLayers({3, 2, 1}); }
};

}  // namespace

TEST_F(NetworkBase, BuildLayersMakesPlainLayersWithoutBias) {
  ASSERT_EQ(Net.LayerCount(), 3);
  EXPECT_EQ(Net.InputNeuronCount(), 3);
  EXPECT_EQ(Net.OutputNeuronCount(), 1);
  EXPECT_TRUE(Net.Layer(0).Neuron(0).Weights.empty());
  // Each neuron has one weight per neuron in the previous layer and no bias: 3 in layer 1 and 2 in
  // layer 2.
  EXPECT_EQ(Net.Layer(1).Neuron(1).Weights, (TVectorFloat{0, 0, 0}));
  EXPECT_EQ(Net.Layer(2).Neuron(0).Weights, (TVectorFloat{0, 0}));
  EXPECT_EQ(Net.Layer(2).LayerIndex, 2);
  // An empty size list leaves no layers, and both neuron counts drop to 0.
  Net.BuildLayers({});
  EXPECT_EQ(Net.LayerCount(), 0);
  EXPECT_EQ(Net.InputNeuronCount(), 0);
  EXPECT_EQ(Net.OutputNeuronCount(), 0);
}

TEST_F(NetworkBase, AddPatternAppendsARow) {
  Net.AddPattern(TVectorFloat{1, 2, 3}, TVectorFloat{0.5});
  EXPECT_EQ(Net.PatternCount(), 1);
  EXPECT_EQ(Net.InputPatterns, (TMatrixFloat{{1, 2, 3}}));
  EXPECT_EQ(Net.OutputPatterns, (TMatrixFloat{{0.5}}));
}

// The input length is checked first, so a pair with both lengths wrong reports the input message.
// No failed call adds a row.
TEST_F(NetworkBase, AddPatternChecksInputsBeforeOutputs) {
  EXPECT_EQ(MessageOf([&] { Net.AddPattern(TVectorFloat{1, 2}, TVectorFloat{0.5}); }),
            "Неправильно установлена размерность входного вектора");
  EXPECT_EQ(MessageOf([&] { Net.AddPattern(TVectorFloat{1, 2}, TVectorFloat{0.5, 1}); }),
            "Неправильно установлена размерность входного вектора");
  EXPECT_EQ(MessageOf([&] { Net.AddPattern(TVectorFloat{1, 2, 3}, TVectorFloat{0.5, 1}); }),
            "Неправильно установлена размерность выходного вектора");
  // An empty output vector is also a dimension error for a network with one output.
  EXPECT_THROW(Net.AddPattern(TVectorFloat{1, 2, 3}, TVectorFloat{}), EInOutDimensionError);
  EXPECT_EQ(Net.PatternCount(), 0);
  EXPECT_TRUE(Net.InputPatterns.empty());
}

TEST_F(NetworkBase, DeletePatternMovesLaterRowsUp) {
  Net.AddPattern(TVectorFloat{1, 1, 1}, TVectorFloat{1});
  Net.AddPattern(TVectorFloat{2, 2, 2}, TVectorFloat{2});
  Net.AddPattern(TVectorFloat{3, 3, 3}, TVectorFloat{3});
  Net.DeletePattern(1);
  EXPECT_EQ(Net.PatternCount(), 2);
  EXPECT_EQ(Net.InputPatterns, (TMatrixFloat{{1, 1, 1}, {3, 3, 3}}));
  EXPECT_EQ(Net.OutputPatterns, (TMatrixFloat{{1}, {3}}));
  Net.DeletePattern(1);
  EXPECT_EQ(Net.OutputPatterns, (TMatrixFloat{{1}}));

  // One row remains, so index 1 equals the count and is out of range, and the message carries that
  // index.
  EXPECT_EQ(MessageOf([&] { Net.DeletePattern(Net.PatternCount()); }), "Выход за границы массива примеров 1");
  EXPECT_THROW(Net.DeletePattern(-1), ERangeError);
  EXPECT_EQ(Net.PatternCount(), 1);
}

TEST_F(NetworkBase, SetPatternCountClampsAndKeepsRows) {
  Net.AddPattern(TVectorFloat{1, 2, 3}, TVectorFloat{4});
  Net.AddPattern(TVectorFloat{5, 6, 7}, TVectorFloat{8});
  // Growing pads new rows with zeros at the input width 3 and output width 1, and keeps the
  // existing rows. A negative count clamps to 0.
  Net.SetPatternCount(4);
  EXPECT_EQ(Net.InputPatterns, (TMatrixFloat{{1, 2, 3}, {5, 6, 7}, {0, 0, 0}, {0, 0, 0}}));
  EXPECT_EQ(Net.OutputPatterns, (TMatrixFloat{{4}, {8}, {0}, {0}}));
  Net.SetPatternCount(-5);
  EXPECT_EQ(Net.PatternCount(), 0);
  EXPECT_TRUE(Net.InputPatterns.empty());
  EXPECT_TRUE(Net.OutputPatterns.empty());
}

TEST_F(NetworkBase, AbstractLayerOperationsAndBadIndexes) {
  EXPECT_THROW(Net.AddLayer(3), EAbstractError);
  EXPECT_THROW(Net.DeleteLayer(0), EAbstractError);
  EXPECT_THROW(Net.Layer(3), ERangeError);
  // No rows exist yet, so (0, 0) is out of range. After SetPatternCount(1), column 2 is the last
  // of the 3 input columns.
  EXPECT_THROW(Net.InputPattern(0, 0), ERangeError);
  Net.SetPatternCount(1);
  Net.SetInputPattern(0, 2, 9);
  EXPECT_EQ(Net.InputPattern(0, 2), 9);
  EXPECT_THROW(Net.SetInputPattern(0, 3, 1), ERangeError);
}

// ResetPatterns clears the matrices and the count that PatternCount reports.
TEST(NetworkBP, ResetPatternsClearsThePublishedCount) {
  TNeuralNetBP Net(nullptr);
  Net.ResetNetwork();
  Net.AddLayer(2);
  Net.AddLayer(1);
  Net.AddPattern(TVectorFloat{1, 2}, TVectorFloat{1});
  Net.ResetPatterns();
  EXPECT_EQ(Net.PatternCount(), 0);
  EXPECT_TRUE(Net.InputPatterns.empty());
}
