/*
 * Checks how TNeuralNetBP teaches: one and two update steps against hand-worked numbers,
 * back-propagated deltas against a numerical gradient, the order of OnBeforeTeach, OnEpochPassed
 * and OnAfterTeach with the StopTeach and ContinueTeach flags, the test-set error figures, the
 * per-epoch pattern shuffle, refused and failing runs, and that Teach gives the same bits as its
 * steps called one by one. The fixture fixes the random seed around each test so weight shaking
 * and pattern shuffling repeat from run to run. Tests either call Teach or drive each pattern
 * through LoadInputPattern, LoadTargetPattern, Propagate, CalcDeltas and AdjustWeights in that
 * order, since each step reads what the previous one left in the neurons.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/NeuralBaseComp.h"
#include "rtl/Random.h"

using namespace qv;

namespace {

struct Teaching : ::testing::Test {
  // A fixed seed makes InitWeights, ShakeWeights and the per-epoch shuffle draw the same numbers
  // on every run; TearDown passes std::nullopt so the fixed seed does not carry past this test.
  void SetUp() override { SetRepeatableSeed(12345); }
  void TearDown() override { SetRepeatableSeed(std::nullopt); }

  // A 1-1 network: one input, one output neuron with weight w and bias b, both 0.
  static void BuildOneOne(TNeuralNetBP& Net) {
    Net.ResetNetwork();
    Net.AddLayer(1);
    Net.AddLayer(1);
  }
  // Both loads must come before Propagate: PatternError compares the outputs just propagated with
  // the target loaded here, so presenting a row means these three calls in this order.
  static void Present(TNeuralNetBP& Net, int Row) {
    Net.LoadInputPattern(Row);
    Net.LoadTargetPattern(Row);
    Net.Propagate();
  }
};

}  // namespace

// Worked step with zero weights: the net input is 0, the output sigmoid(0) = 0.5, the error 0.5·(1
// − 0.5)² = 0.125, and the output delta (y − t)·y·(1 − y) = −0.5·0.25 = −0.125.
TEST_F(Teaching, OneUpdateStepIsExact) {
  TNeuralNetBP Net(nullptr);
  BuildOneOne(Net);
  Net.SetTeachRate(0.5);
  Net.SetMomentum(0);
  Net.AddPattern(TVectorFloat{1}, TVectorFloat{1});
  Present(Net, 0);
  EXPECT_EQ(Net.OutputValue(0), 0.5);
  EXPECT_EQ(Net.PatternError(), 0.125);
  Net.CalcDeltas();
  const TNeuronBP& N = Net.LayerBP(1).NeuronBP(0);
  EXPECT_EQ(N.Delta, -0.125);
  // Each change is −rate·delta·input = −0.5·(−0.125)·1 = 0.0625, for the weight and for the bias,
  // whose input is 1; with momentum 0 the change stored in PrevDeltaWeights equals it.
  Net.AdjustWeights();
  EXPECT_EQ(N.Weights, (TVectorFloat{0.0625, 0.0625}));
  EXPECT_EQ(N.PrevDeltaWeights, (TVectorFloat{0.0625, 0.0625}));
}

TEST_F(Teaching, SecondStepAddsTheMomentumTerm) {
  TNeuralNetBP Net(nullptr);
  BuildOneOne(Net);
  Net.SetTeachRate(0.5);
  Net.SetMomentum(0.9);
  Net.AddPattern(TVectorFloat{1}, TVectorFloat{1});
  Net.AddPattern(TVectorFloat{1}, TVectorFloat{1});
  for (int Row : {0, 1}) {
    Present(Net, Row);
    Net.CalcDeltas();
    Net.AdjustWeights();
  }
  // After the first step both entries are 0.0625, so the second presentation has net input
  // 0.0625·1 + 0.0625 = 0.125.
  const double Y = 1 / (1 + std::exp(-0.125));
  const double Delta = (Y - 1) * (1 * Y * (1 - Y));
  // The second change is −rate·delta·input plus momentum 0.9 times the first change 0.0625; the
  // expectations rebuild each value from the same operations so EXPECT_EQ can compare exactly.
  const double D = 1 * (-0.5 * Delta) + 0.0625 * 0.9;
  const TNeuronBP& N = Net.LayerBP(1).NeuronBP(0);
  EXPECT_EQ(N.Delta, Delta);
  EXPECT_EQ(N.Weights[0], 0.0625 + D);
  EXPECT_EQ(N.Weights[1], 0.0625 + (0.0625 * 0.9 + (-0.5) * Delta));
  EXPECT_EQ(N.PrevDeltaWeights[0], D);
}

// Gradient check on a 3-4-2-2 net with shaken weights: each analytic derivative Delta·input must
// match the central difference (E(w+H) − E(w−H))/(2H) within 1e-8.
TEST_F(Teaching, BackPropagationMatchesTheNumericalGradient) {
  TNeuralNetBP Net(nullptr);
  Net.ResetNetwork();
  for (int Size : {3, 4, 2, 2}) Net.AddLayer(Size);
  Net.SetAlpha(1.7);
  Net.InitWeights();
  Net.ShakeWeights();
  Net.AddPattern(TVectorFloat{0.2, -0.4, 0.9}, TVectorFloat{0.3, 0.8});
  Present(Net, 0);
  Net.CalcDeltas();
  // dE/dw of weight k of neuron i in layer a is Delta_i * input_k (input 1 for the bias).
  const double H = 1e-6;
  for (int a = 1; a < Net.LayerCount(); ++a)
    for (int i = 0; i < Net.Layer(a).NeuronCount(); ++i) {
      TNeuronBP& N = Net.LayerBP(a).NeuronBP(i);
      for (int k = 0; k < N.WeightCount(); ++k) {
        // Entries below the previous layer's neuron count weight that neuron's output; the entry
        // after them is the bias, whose input is 1.
        const double Input = k < Net.Layer(a - 1).NeuronCount() ? Net.Layer(a - 1).Neuron(k).NeuronOutput : 1.0;
        const double Analytic = N.Delta * Input;
        const double Saved = N.Weights[static_cast<std::size_t>(k)];
        N.Weights[static_cast<std::size_t>(k)] = Saved + H;
        Present(Net, 0);
        const double Up = Net.PatternError();
        N.Weights[static_cast<std::size_t>(k)] = Saved - H;
        Present(Net, 0);
        const double Down = Net.PatternError();
        // Restoring the weight, presenting again and recomputing deltas matters: the two perturbed
        // presentations overwrote outputs and deltas, and the next weight reads its Input and
        // Delta from the net.
        N.Weights[static_cast<std::size_t>(k)] = Saved;
        Present(Net, 0);
        Net.CalcDeltas();
        SCOPED_TRACE("layer " + std::to_string(a) + " neuron " + std::to_string(i) + " weight " + std::to_string(k));
        EXPECT_NEAR(Analytic, (Up - Down) / (2 * H), 1e-8);
      }
    }
}

// With one epoch, OnBeforeTeach fires first, OnEpochPassed sees CurrentEpoch 1, and by
// OnAfterTeach the counter has moved past the last epoch to 2; a run that ends by count leaves
// TeachStopped false.
TEST_F(Teaching, OneEpochFiresTheEventsInOrder) {
  TNeuralNetBP Net(nullptr);
  BuildOneOne(Net);
  Net.AddPattern(TVectorFloat{1}, TVectorFloat{1});
  Net.SetEpochCount(1);
  std::vector<std::string> Events;
  Net.OnBeforeTeach = [&](TObject*) { Events.push_back("before"); };
  Net.OnEpochPassed = [&](TObject*) { Events.push_back("epoch " + std::to_string(Net.CurrentEpoch)); };
  Net.OnAfterTeach = [&](TObject*) { Events.push_back("after " + std::to_string(Net.CurrentEpoch)); };
  Net.Teach();
  EXPECT_EQ(Events, (std::vector<std::string>{"before", "epoch 1", "after 2"}));
  EXPECT_FALSE(Net.TeachStopped);
}

// Setting StopTeach in the handler of epoch 3 ends the run after that epoch: CurrentEpoch stays 3,
// TeachStopped is set and OnAfterTeach never fires.
TEST_F(Teaching, StopTeachEndsAfterTheCurrentEpoch) {
  TNeuralNetBP Net(nullptr);
  BuildOneOne(Net);
  Net.AddPattern(TVectorFloat{1}, TVectorFloat{1});
  Net.SetEpochCount(10);
  int Epochs = 0;
  bool After = false;
  Net.OnEpochPassed = [&](TObject*) {
    ++Epochs;
    if (Net.CurrentEpoch == 3) Net.StopTeach = true;
  };
  Net.OnAfterTeach = [&](TObject*) { After = true; };
  Net.Teach();
  EXPECT_EQ(Epochs, 3);
  EXPECT_TRUE(Net.TeachStopped);
  EXPECT_EQ(Net.CurrentEpoch, 3);
  EXPECT_FALSE(After);

  // A continued run starts again at the epoch that raised the stop.
  Net.StopTeach = false;
  // With ContinueTeach the next Teach resumes from CurrentEpoch 3 instead of 1 and runs to the new
  // count 5, seeing epochs 3, 4 and 5 and ending with the counter at 6.
  Net.SetContinueTeach(true);
  // Snapshot of the output neuron's weights, to show the continued run went on changing them.
  const TVectorFloat Weights = Net.LayerBP(1).NeuronBP(0).Weights;
  std::vector<int> Seen;
  Net.OnEpochPassed = [&](TObject*) { Seen.push_back(Net.CurrentEpoch); };
  Net.SetEpochCount(5);
  Net.Teach();
  EXPECT_EQ(Seen, (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(Net.CurrentEpoch, 6);
  EXPECT_FALSE(Net.TeachStopped);
  EXPECT_NE(Net.LayerBP(1).NeuronBP(0).Weights, Weights);
}

// A StopTeach still true when Teach starts is honoured after the first epoch, so exactly one epoch
// runs.
TEST_F(Teaching, AStopRequestLeftSetEndsTheFirstEpoch) {
  TNeuralNetBP Net(nullptr);
  BuildOneOne(Net);
  Net.AddPattern(TVectorFloat{1}, TVectorFloat{1});
  Net.StopTeach = true;
  Net.Teach();
  EXPECT_TRUE(Net.TeachStopped);
  EXPECT_EQ(Net.CurrentEpoch, 1);
}

// The targets 0.5 − √0.2 and 0.5 + √0.6 give half squared errors 0.5·0.2 = 0.1 and 0.5·0.6 = 0.3,
// so the maximum is 0.3 and the mean (0.1 + 0.3)/2 = 0.2.
TEST_F(Teaching, TestRunComputesMaxAndMeanError) {
  TNeuralNetBP Net(nullptr);
  BuildOneOne(Net);  // weights 0: every output is 0.5
  Net.SetTestPatternCount(2);
  Net.TestOutputPatterns = {{0.5 - std::sqrt(0.2)}, {0.5 + std::sqrt(0.6)}};
  Net.TestNetwork();
  EXPECT_NEAR(Net.EpochMaxTestError, 0.3, 1e-15);
  EXPECT_NEAR(Net.EpochMidTestError, 0.2, 1e-15);
  EXPECT_EQ(Net.TestIdentified, 0);  // IdentThreshold 0 identifies nothing
  // A pattern counts as identified when its error is below IdentThreshold: 0.1 < 0.15 counts, 0.3
  // does not, giving 1.
  Net.IdentThreshold = 0.15;
  Net.TestNetwork();
  EXPECT_EQ(Net.TestIdentified, 1);
}

// A run with teaching patterns but no test patterns leaves the test error figures at what they
// held, 7 and 8; with IdentThreshold at its default 0 no teaching error is below it, so
// TeachIdentified stays 0.
TEST_F(Teaching, WithoutTestPatternsTheTestFiguresKeepTheirValues) {
  TNeuralNetBP Net(nullptr);
  BuildOneOne(Net);
  Net.AddPattern(TVectorFloat{1}, TVectorFloat{1});
  Net.EpochMaxTestError = 7;
  Net.EpochMidTestError = 8;
  Net.SetEpochCount(3);
  Net.Teach();
  EXPECT_EQ(Net.EpochMaxTestError, 7);
  EXPECT_EQ(Net.EpochMidTestError, 8);
  EXPECT_EQ(Net.TeachIdentified, 0);
}

// Each epoch's PatternOrder must hold every row once, so sorting it gives 0..6; with the fixed
// seed the first two epochs differ, showing the order is reshuffled, and a single pattern can only
// give {0}.
TEST_F(Teaching, EveryEpochVisitsAPermutation) {
  TNeuralNetBP Net(nullptr);
  BuildOneOne(Net);
  for (int i = 0; i < 7; ++i) Net.AddPattern(TVectorFloat{i * 0.1}, TVectorFloat{0.5});
  Net.SetEpochCount(20);
  std::vector<TVectorInt> Orders;
  Net.OnEpochPassed = [&](TObject*) { Orders.push_back(Net.PatternOrder); };
  Net.Teach();
  ASSERT_EQ(Orders.size(), 20u);
  for (auto Order : Orders) {
    std::sort(Order.begin(), Order.end());
    EXPECT_EQ(Order, (TVectorInt{0, 1, 2, 3, 4, 5, 6}));
  }
  EXPECT_NE(Orders[0], Orders[1]);

  TNeuralNetBP Single(nullptr);
  BuildOneOne(Single);
  Single.AddPattern(TVectorFloat{1}, TVectorFloat{1});
  Single.SetEpochCount(1);
  Single.Teach();
  EXPECT_EQ(Single.PatternOrder, (TVectorInt{0}));
}

// Teach with no patterns throws Exception before touching the net: the output neuron's weight and
// bias are still both 0.
TEST_F(Teaching, TeachingWithoutPatternsIsRefusedBeforeAnyWeightChanges) {
  TNeuralNetBP Net(nullptr);
  BuildOneOne(Net);
  EXPECT_THROW(Net.Teach(), Exception);
  EXPECT_EQ(Net.LayerBP(1).NeuronBP(0).Weights, (TVectorFloat{0, 0}));
}

// A NaN target makes the pattern error non-finite, which Teach reports as EInvalidOp.
TEST_F(Teaching, ANonFiniteErrorIsAFloatingPointError) {
  TNeuralNetBP Net(nullptr);
  BuildOneOne(Net);
  Net.AddPattern(TVectorFloat{1}, TVectorFloat{std::nan("")});
  EXPECT_THROW(Net.Teach(), EInvalidOp);
}

// Starting from the zero weights of a fresh 4-4-1 net, ShakeWeights must leave each weight and
// bias in [−0.05, 0.05).
TEST_F(Teaching, ShakeWeightsMovesEveryWeightByLessThanAHundredth) {
  TNeuralNetBP Net(nullptr);
  Net.ResetNetwork();
  for (int Size : {4, 4, 1}) Net.AddLayer(Size);
  Net.ShakeWeights();
  for (int a = 1; a < Net.LayerCount(); ++a)
    for (const auto& N : Net.Layer(a).Neurons)
      for (double W : N->Weights) {
        EXPECT_GE(W, -0.05);
        EXPECT_LT(W, 0.05);
      }
}

// Convergence check: a 4-4-4-1 net taught 0.2 + 0.6x from six inputs built on x = p/6 must, after
// 3000 epochs, have a mean error under a tenth of the first epoch's and a largest error under
// 0.005.
TEST_F(Teaching, ASeededNetworkLearnsASmoothFunction) {
  TNeuralNetBP Net(nullptr);
  Net.ResetNetwork();
  for (int Size : {4, 4, 4, 1}) Net.AddLayer(Size);
  for (int p = 0; p < 6; ++p) {
    const double X = p / 6.0;
    Net.AddPattern(TVectorFloat{X, X * X, 1 - X, 0.5}, TVectorFloat{0.2 + 0.6 * X});
  }
  Net.SetEpochCount(3000);
  double FirstError = -1;
  Net.OnEpochPassed = [&](TObject*) {
    // FirstError starts at −1, below any error, so only the first epoch's mean is stored.
    if (FirstError < 0) FirstError = Net.EpochMidTeachError;
  };
  Net.Teach();
  EXPECT_LT(Net.EpochMidTeachError, FirstError / 10);
  EXPECT_LT(Net.EpochMaxTeachError, 0.005);
}

namespace {

// A descendant with a steeper transfer function of its own.
class TSteepNet : public TNeuralNetBP {
public:
  using TNeuralNetBP::TNeuralNetBP;
  // A sigmoid three times as steep as 1/(1 + e^−x), overriding the class's Transfer so every
  // neuron without its own function uses it.
  double Transfer(double X) const override { return 1 / (1 + std::exp(-3 * X)); }
};

// One way of setting a network up: the class, and what happens after InitNetwork and
// after each epoch (the same for the taught and the stepped network).
struct TTeachVariant {
  // Shown by SCOPED_TRACE to tell the variants apart in failures.
  const char* Name;
  // True builds a TSteepNet instead of a plain TNeuralNetBP.
  bool Steep;
  // Run on each fresh net after its layers are added and before its patterns; null for none.
  std::function<void(TNeuralNetBP&)> AfterBuild;
  // Run after each epoch with that epoch's number, from OnEpochPassed for the taught net and at
  // the end of each loop pass for the stepped one; null for none.
  std::function<void(TNeuralNetBP&, int Epoch)> AfterEpoch;
};

}  // namespace

TEST_F(Teaching, TeachGivesTheSameBitsAsTheStepsCalledOneByOne) {
  // Teach runs the calculator's 4-4-4-1 shape through a kernel of its own; the steps called
  // from outside use the neurons themselves. Both must agree to the last bit, also when a
  // class or a neuron brings its own transfer function or an event handler changes a weight.
  const std::vector<TTeachVariant> Variants = {
      {"plain", false, nullptr, nullptr},
      {"own class transfer", true, nullptr, nullptr},
      {"own neuron transfer", false,
       [](TNeuralNetBP& Net) { Net.LayerBP(2).NeuronBP(1).TransferFunc = [](double X) { return X / (1 + std::fabs(X)); }; },
       nullptr},
      {"handler changes a weight", false, nullptr,
       [](TNeuralNetBP& Net, int Epoch) {
         // Index 2 is the weight from the third of the four input neurons, changed mid-run so both
         // nets must pick up an outside change at the same point.
         if (Epoch == 7) Net.LayerBP(1).NeuronBP(3).Weights[2] = -0.25;
       }},
  };
  for (const auto& Variant : Variants) {
    SCOPED_TRACE(Variant.Name);
    // Make builds both nets identically: six patterns with x = 0.50 … 0.55, inputs x … x + 0.03
    // and target x + 0.04, 40 epochs, and IdentThreshold 0.005 so the identified counts take part
    // in the comparison.
    const auto Make = [&]() -> std::unique_ptr<TNeuralNetBP> {
      std::unique_ptr<TNeuralNetBP> Net = Variant.Steep ? std::make_unique<TSteepNet>(nullptr) : std::make_unique<TNeuralNetBP>(nullptr);
      Net->ResetNetwork();
      for (int Size : {4, 4, 4, 1}) Net->AddLayer(Size);
      if (Variant.AfterBuild) Variant.AfterBuild(*Net);
      for (int p = 0; p < 6; ++p) {
        const double X = 0.5 + p * 0.01;
        Net->AddPattern(TVectorFloat{X, X + 0.01, X + 0.02, X + 0.03}, TVectorFloat{X + 0.04});
      }
      Net->SetEpochCount(40);
      Net->IdentThreshold = 0.005;
      return Net;
    };
    auto Taught = Make(), Stepped = Make();
    std::vector<double> TaughtErrors;
    // Three figures per epoch in the order max, sum, identified, the same order the stepped run
    // inserts them.
    Taught->OnEpochPassed = [&](TObject*) {
      TaughtErrors.push_back(Taught->EpochMaxTeachError);
      TaughtErrors.push_back(Taught->TeachErrorSum);
      TaughtErrors.push_back(Taught->TeachIdentified);
      if (Variant.AfterEpoch) Variant.AfterEpoch(*Taught, Taught->CurrentEpoch);
    };
    // The same seed before each run makes the stepped net's InitWeights, Randomize and per-epoch
    // ShuffleOrder draw what Teach drew.
    SetRepeatableSeed(31);
    Taught->Teach();

    std::vector<double> SteppedErrors;
    SetRepeatableSeed(31);
    // InitWeights, then Randomize, then one ShuffleOrder per epoch is the sequence of random calls
    // that lines the stepped run up with Teach.
    Stepped->InitWeights();
    Randomize();
    for (int Epoch = 1; Epoch <= 40; ++Epoch) {
      Stepped->ShuffleOrder();
      double Max = 0, Sum = 0;
      int Identified = 0;
      for (int p = 0; p < Stepped->PatternCount(); ++p) {
        const int r = Stepped->PatternOrder[static_cast<std::size_t>(p)];
        Stepped->LoadInputPattern(r);
        Stepped->LoadTargetPattern(r);
        Stepped->Propagate();
        const double E = Stepped->PatternError();
        // The maximum starts at the first pattern's error rather than 0, and the sum adds errors
        // in visiting order, since another order of additions could change the last bit.
        Max = p == 0 ? E : std::max(Max, E);
        Sum = Sum + E;
        // The comparison adds 0 or 1, counting the patterns whose error is below the threshold.
        Identified += E < Stepped->IdentThreshold;
        // Deltas and weights change after each pattern, before the next one is presented.
        Stepped->CalcDeltas();
        Stepped->AdjustWeights();
      }
      SteppedErrors.insert(SteppedErrors.end(), {Max, Sum, static_cast<double>(Identified)});
      if (Variant.AfterEpoch) Variant.AfterEpoch(*Stepped, Epoch);
    }
    EXPECT_EQ(TaughtErrors, SteppedErrors);
    for (int a = 0; a < Taught->LayerCount(); ++a)
      for (int i = 0; i < Taught->Layer(a).NeuronCount(); ++i) {
        EXPECT_EQ(Taught->Layer(a).Neuron(i).NeuronOutput, Stepped->Layer(a).Neuron(i).NeuronOutput);
        // The input layer has outputs only: no weights, previous changes or deltas to compare.
        if (a == 0) continue;
        EXPECT_EQ(Taught->LayerBP(a).NeuronBP(i).Weights, Stepped->LayerBP(a).NeuronBP(i).Weights);
        EXPECT_EQ(Taught->LayerBP(a).NeuronBP(i).PrevDeltaWeights, Stepped->LayerBP(a).NeuronBP(i).PrevDeltaWeights);
        EXPECT_EQ(Taught->LayerBP(a).NeuronBP(i).Delta, Stepped->LayerBP(a).NeuronBP(i).Delta);
      }
    EXPECT_EQ(Taught->TargetOutputs, Stepped->TargetOutputs);
  }
}
