#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "../ErrorMessage.h"
#include "engine/BatchGroup.h"
#include "engine/BatchTeach.h"
#include "engine/LaneExp.h"
#include "engine/NeuralBaseComp.h"
#include "rtl/Random.h"

using namespace qv;

namespace {

// Sliding windows of a price series in the calculator's neuron scale (Sigmoid, Alpha 0.01).
struct TPatternSet {
  const char* Name;
  int Patterns;
  double Start, Step, Wave;
};

constexpr TPatternSet PatternSets[] = {
    {"FX rising", 6, 1.0842, 0.0004, 0.0011},
    {"FX 46 loaded", 46, 1.3358, -0.0002, 0.0025},
    {"JPY", 6, 151.2, 0.15, 0.4},
};

void Fill(const TPatternSet& Set, TMatrixFloat& In, TMatrixFloat& Out) {
  const auto Scaled = [&](int k) {
    const double Price = Set.Start + Set.Step * k + Set.Wave * std::sin(1.3 * k);
    return 1 / (1 + std::exp(-0.01 * Price));
  };
  In.clear();
  Out.clear();
  for (int p = 0; p < Set.Patterns; ++p) {
    In.push_back({Scaled(p), Scaled(p + 1), Scaled(p + 2), Scaled(p + 3)});
    Out.push_back({Scaled(p + 4)});
  }
}

// A calculator-shaped network holding the patterns of Set.
std::unique_ptr<TNeuralNetBP> Network(const TPatternSet& Set, int Epochs) {
  auto Net = std::make_unique<TNeuralNetBP>(nullptr);
  Net->ResetNetwork();
  for (int Size : BatchLayerSizes) Net->AddLayer(Size);
  TMatrixFloat In, Out;
  Fill(Set, In, Out);
  for (std::size_t p = 0; p < In.size(); ++p) Net->AddPattern(In[p], Out[p]);
  Net->SetEpochCount(Epochs);
  return Net;
}

TTeachJob Job(const TPatternSet& Set, int Epochs, std::uint64_t Seed) {
  TTeachJob J;
  Fill(Set, J.InputPatterns, J.OutputPatterns);
  J.EpochCount = Epochs;
  J.Random.SetRepeatableSeed(Seed);
  return J;
}

// The weights of a network in the batch teacher's order.
TVectorFloat WeightsOf(const TNeuralNetBP& Net) {
  TVectorFloat W;
  for (int a = 1; a < Net.LayerCount(); ++a)
    for (int i = 0; i < Net.Layer(a).NeuronCount(); ++i) {
      const auto& N = Net.LayerBP(a).NeuronBP(i).Weights;
      W.insert(W.end(), N.begin(), N.end());
    }
  return W;
}

struct BatchTeaching : ::testing::Test {
  void TearDown() override { SetRepeatableSeed(std::nullopt); }
};

}  // namespace

TEST_F(BatchTeaching, AJobBuiltFromANetworkAgreesWithItsTeach) {
  // The only difference allowed is the exponential, which moves no weight by 1e-9 in
  // 10 000 epochs; the job's stream ends where the program's stream ends after Teach.
  for (const auto& Set : PatternSets)
    for (std::uint64_t Seed : {1u, 77u, 2024u}) {
      SCOPED_TRACE(std::string(Set.Name) + ", seed " + std::to_string(Seed));
      auto Net = Network(Set, 10000);
      SetRepeatableSeed(Seed);
      const TTeachJob J = TeachJobOf(*Net, ProgramRandomStream());
      Net->Teach();

      TBatchTeacher Teacher;
      const auto Results = Teacher.Teach(std::span(&J, 1));
      ASSERT_EQ(Results[0].Status, TTeachStatus::Taught);
      const TVectorFloat Taught = WeightsOf(*Net);
      ASSERT_EQ(Results[0].Weights.size(), Taught.size());
      for (std::size_t k = 0; k < Taught.size(); ++k) EXPECT_NEAR(Results[0].Weights[k], Taught[k], 1e-9) << "weight " << k;
      EXPECT_EQ(Results[0].PatternOrder, Net->PatternOrder);
      EXPECT_EQ(Results[0].CurrentEpoch, Net->CurrentEpoch);
      EXPECT_NEAR(Results[0].EpochMidTeachError, Net->EpochMidTeachError, 1e-12);
      EXPECT_TRUE(Results[0].Random == ProgramRandomStream());

      // Written back, the network predicts with the batch's weights.
      const TVectorFloat Probe{0.5027, 0.5028, 0.5029, 0.503};
      Net->Compute(Probe);
      const double Own = Net->OutputValue(0);
      ApplyTeachResult(Results[0], *Net);
      EXPECT_EQ(WeightsOf(*Net), Results[0].Weights);
      EXPECT_EQ(Net->CurrentEpoch, 10001);
      Net->Compute(Probe);
      EXPECT_NEAR(Net->OutputValue(0), Own, 1e-9);
    }
}

TEST_F(BatchTeaching, AContinuedNetworkGoesOnFromItsWeightsAndEpoch) {
  auto Net = Network(PatternSets[0], 300);
  SetRepeatableSeed(5);
  Net->Teach();
  Net->SetContinueTeach(true);
  Net->SetEpochCount(700);
  const TTeachJob J = TeachJobOf(*Net, ProgramRandomStream());
  EXPECT_EQ(J.Weights, WeightsOf(*Net));
  EXPECT_EQ(J.FirstEpoch, 301);
  Net->Teach();
  const auto Result = TBatchTeacher().Teach(std::span(&J, 1))[0];
  const TVectorFloat Taught = WeightsOf(*Net);
  for (std::size_t k = 0; k < Taught.size(); ++k) EXPECT_NEAR(Result.Weights[k], Taught[k], 1e-9);
  EXPECT_EQ(Result.CurrentEpoch, 701);
}

TEST_F(BatchTeaching, AJobGivesTheSameBitsAloneInAnyBatchOnEveryWidthAndThreadCount) {
  // Mixed pattern counts and epoch limits; 21 jobs fill no width exactly, and 19 more of one
  // kind make groups of full width beside the narrower group of the rest.
  std::vector<TTeachJob> Jobs;
  for (int j = 0; j < 40; ++j) {
    const int Kind = j < 21 ? j : 0;
    Jobs.push_back(Job(PatternSets[static_cast<std::size_t>(Kind) % 3], 300 + 100 * (Kind % 2), 1000 + static_cast<std::uint64_t>(j)));
    Jobs.back().TeachRate = 0.1 + 0.01 * (j % 4);
  }
  Jobs[4].Weights.assign(BatchWeightCount, 0.25);  // given weights among drawn ones
  TBatchTeacher Teacher;
  std::vector<TTeachResult> Alone;
  for (const auto& J : Jobs) Alone.push_back(Teacher.Teach(std::span(&J, 1))[0]);
  for (TVectorWidth Width : SupportedVectorWidths())
    for (int Threads : {1, 2}) {
      SCOPED_TRACE(std::string(VectorWidthName(Width)) + ", " + std::to_string(Threads) + " threads");
      Teacher.SetVectorWidth(Width);
      Teacher.SetThreadCount(Threads);
      EXPECT_EQ(Teacher.VectorWidth(), Width);
      const auto Batch = Teacher.Teach(Jobs);
      EXPECT_EQ(Teacher.JobsDone(), 40);
      EXPECT_EQ(Teacher.EpochsDone(), Teacher.EpochsTotal());
      for (std::size_t j = 0; j < Jobs.size(); ++j) {
        EXPECT_EQ(Batch[j].Status, TTeachStatus::Taught);
        EXPECT_EQ(Batch[j].Weights, Alone[j].Weights) << "job " << j;
        EXPECT_EQ(Batch[j].PrevDeltaWeights, Alone[j].PrevDeltaWeights) << "job " << j;
        EXPECT_EQ(Batch[j].Outputs, Alone[j].Outputs) << "job " << j;
        EXPECT_EQ(Batch[j].TeachErrorSum, Alone[j].TeachErrorSum) << "job " << j;
        EXPECT_TRUE(Batch[j].Random == Alone[j].Random) << "job " << j;
      }
    }
  // The seed decides: another seed, other weights.
  TTeachJob Other = Jobs[0];
  Other.Random.SetRepeatableSeed(999);
  EXPECT_NE(Teacher.Teach(std::span(&Other, 1))[0].Weights, Alone[0].Weights);
}

namespace {

// A network that computes its transfer with the lanes' exponential and so takes its steps
// one by one: what every lane of the batch teacher must give, to the bit.
class TLaneExpNet : public TNeuralNetBP {
public:
  using TNeuralNetBP::TNeuralNetBP;
  double Transfer(double X) const override { return 1.0 / (1.0 + LaneExp(-Alpha() * X)); }
};

// Settings of the jobs of a group, taken in turn, lane by lane.
struct TLaneCase {
  double Alpha, TeachRate, Momentum, Weight;  // Weight 0: drawn weights; else given ones
};
constexpr TLaneCase LaneCases[] = {
    {1, 0.1, 0.9, 0},
    {10, 0.1, 0.9, 0},    // steep: outputs near 0 and 1
    {1, 0.5, 0.5, 0},
    {1, 0.1, 0.9, 300},   // net inputs beyond the exponential's fast range
    {0.5, 0.2, 0.7, 0.25},
};

// Lane 0's seed: in its 22nd epoch a draw of its pattern order falls where RandomInt draws
// again (about one draw in 10^9), which the lanes drawn together must see and redo.
constexpr std::uint64_t RedrawSeed = 156561;

// True when RandomInt draws more than once for some place of Epochs shuffles of Patterns
// from Stream, which has already drawn the starting weights.
bool RedrawsWithin(TRandomStream Stream, int Patterns, int Epochs) {
  for (int e = 0; e < Epochs; ++e)
    for (int i = Patterns - 1; i > 0; --i) {
      TRandomStream OneDraw = Stream;
      OneDraw.Random();
      Stream.RandomInt(i + 1);
      if (!(Stream == OneDraw)) return true;
    }
  return false;
}

}  // namespace

TEST_F(BatchTeaching, EveryKernelOfEveryWidthGivesTheBitsOfANetworkTaughtWithTheLanesExponential) {
  // Each kernel is run on its own, its lanes full of different jobs, on every unit this
  // processor has; the reference depends on none of them.
  constexpr int Epochs = 40;
  int MostLanes = 0;
  for (TVectorWidth Width : SupportedVectorWidths())
    for (const detail::TGroupShape& Shape : detail::GroupShapes(Width)) MostLanes = std::max(MostLanes, Shape.Lanes);
  std::vector<TTeachJob> Jobs;
  std::vector<std::unique_ptr<TLaneExpNet>> Taught;
  std::vector<TRandomStream> Ends;  // the program's stream after each reference's Teach
  for (int l = 0; l < MostLanes; ++l) {
    const TLaneCase& Case = LaneCases[static_cast<std::size_t>(l) % std::size(LaneCases)];
    const auto SetUp = [&](TNeuralNetBP& Net) {
      Net.ResetNetwork();
      for (int Size : BatchLayerSizes) Net.AddLayer(Size);
      TMatrixFloat In, Out;
      Fill(PatternSets[1], In, Out);
      for (std::size_t p = 0; p < In.size(); ++p) Net.AddPattern(In[p], Out[p]);
      Net.SetEpochCount(Epochs);
      Net.SetAlpha(Case.Alpha);
      Net.SetTeachRate(Case.TeachRate);
      Net.SetMomentum(Case.Momentum);
      Net.IdentThreshold = 1e-5;
      if (Case.Weight == 0) return;
      Net.SetContinueTeach(true);
      Net.CurrentEpoch = 1;
      for (int a = 1; a < Net.LayerCount(); ++a)
        for (int i = 0; i < Net.Layer(a).NeuronCount(); ++i)
          for (double& W : Net.LayerBP(a).NeuronBP(i).Weights) W = (i % 2 ? -Case.Weight : Case.Weight) * (1 + 0.01 * l);
    };
    TNeuralNetBP Plain(nullptr);
    SetUp(Plain);
    SetRepeatableSeed(l == 0 ? RedrawSeed : 500 + static_cast<std::uint64_t>(l));
    Jobs.push_back(TeachJobOf(Plain, ProgramRandomStream()));
    Taught.push_back(std::make_unique<TLaneExpNet>(nullptr));
    SetUp(*Taught.back());
    Taught.back()->Teach();
    Ends.push_back(ProgramRandomStream());
  }

  TRandomStream Lane0 = Jobs[0].Random;
  Lane0.Randomize();
  for (int k = 0; k < BatchWeightCount; ++k) Lane0.Random();
  Lane0.Randomize();
  ASSERT_TRUE(RedrawsWithin(Lane0, 46, Epochs));

  std::atomic<long long> EpochsDone{0};
  for (TVectorWidth Width : SupportedVectorWidths())
    for (const detail::TGroupShape& Shape : detail::GroupShapes(Width)) {
      SCOPED_TRACE(std::string(VectorWidthName(Width)) + ", " + std::to_string(Shape.Lanes) + " lanes");
      std::vector<TTeachResult> Results(static_cast<std::size_t>(Shape.Lanes));
      detail::TBatchGroup Group{{}, {}, 46, 1, Epochs};
      for (std::size_t l = 0; l < Results.size(); ++l) {
        Group.Jobs.push_back(&Jobs[l]);
        Group.Results.push_back(&Results[l]);
      }
      detail::TeachGroup(Width, Group, {{}, &EpochsDone});
      for (std::size_t l = 0; l < Results.size(); ++l) {
        SCOPED_TRACE("lane " + std::to_string(l));
        const TTeachResult& R = Results[l];
        const TLaneExpNet& Net = *Taught[l];
        ASSERT_EQ(R.Status, TTeachStatus::Taught);
        EXPECT_EQ(R.Weights, WeightsOf(Net));
        TVectorFloat Changes, Outputs, Deltas;
        for (int a = 0; a < Net.LayerCount(); ++a)
          for (int i = 0; i < Net.Layer(a).NeuronCount(); ++i) {
            Outputs.push_back(Net.Layer(a).Neuron(i).NeuronOutput);
            if (a == 0) continue;
            const TNeuronBP& N = Net.LayerBP(a).NeuronBP(i);
            Changes.insert(Changes.end(), N.PrevDeltaWeights.begin(), N.PrevDeltaWeights.end());
            Deltas.push_back(N.Delta);
          }
        EXPECT_EQ(R.PrevDeltaWeights, Changes);
        EXPECT_EQ(R.Outputs, Outputs);
        EXPECT_EQ(R.Deltas, Deltas);
        EXPECT_EQ(R.PatternOrder, Net.PatternOrder);
        EXPECT_EQ(R.TargetOutputs, Net.TargetOutputs);
        EXPECT_EQ(R.CurrentEpoch, Net.CurrentEpoch);
        EXPECT_EQ(R.EpochMaxTeachError, Net.EpochMaxTeachError);
        EXPECT_EQ(R.EpochMidTeachError, Net.EpochMidTeachError);
        EXPECT_EQ(R.TeachErrorSum, Net.TeachErrorSum);
        EXPECT_EQ(R.TeachIdentified, Net.TeachIdentified);
        EXPECT_TRUE(R.Random == Ends[l]);
      }
    }
  // A kernel takes only groups that fill its lanes.
  std::vector<TTeachResult> Three(3);
  detail::TBatchGroup Odd{{&Jobs[0], &Jobs[1], &Jobs[2]}, {&Three[0], &Three[1], &Three[2]}, 46, 1, Epochs};
  EXPECT_THROW(detail::TeachGroup(SupportedVectorWidths().back(), Odd, {{}, &EpochsDone}), std::logic_error);
}

TEST(BatchPlan, AFewJobsTakeBothCoresAndTheLastGroupDoesNotRunAlone) {
  // On AVX-512 (kernels of 24, 16 and 8 lanes), jobs of one kind.
  struct TCase {
    int Jobs, Threads;
    std::vector<int> Lanes;  // of the planned groups
  } const Cases[] = {
      {12, 1, {16}},
      {12, 2, {8, 8}},
      {5, 2, {8}},
      {48, 2, {24, 24}},
      {64, 2, {16, 16, 16, 16}},  // two groups of 24 and one of 16 would end later
      {104, 2, {24, 24, 24, 16, 16}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Jobs) + " jobs, " + std::to_string(C.Threads) + " threads");
    const std::vector<int> Counts{C.Jobs};
    const std::vector<double> Presentations{46.0 * 10000};
    std::vector<detail::TPlannedGroup> Plan = detail::PlanGroups(TVectorWidth::Avx512, Counts, Presentations, C.Threads);
    std::vector<int> Lanes;
    for (const detail::TPlannedGroup& G : Plan) Lanes.push_back(G.Lanes);
    EXPECT_EQ(Lanes, C.Lanes);
    // Every job in one group, none beyond its lanes.
    std::sort(Plan.begin(), Plan.end(), [](const auto& A, const auto& B) { return A.First < B.First; });
    int Next = 0;
    for (const detail::TPlannedGroup& G : Plan) {
      EXPECT_EQ(G.First, Next);
      EXPECT_LE(G.Jobs, G.Lanes);
      Next += G.Jobs;
    }
    EXPECT_EQ(Next, C.Jobs);
  }
}

TEST_F(BatchTeaching, AFailingJobFailsAloneWithTheErrorTeachRaises) {
  std::vector<TTeachJob> Jobs(5, Job(PatternSets[0], 50, 3));
  Jobs[1].OutputPatterns[2][0] = std::nan("");
  Jobs[2].InputPatterns.clear();
  Jobs[2].OutputPatterns.clear();
  Jobs[3].InputPatterns[0].pop_back();
  Jobs[4].Weights.assign(10, 0.5);
  const auto Results = TBatchTeacher().Teach(Jobs);
  const auto Good = TBatchTeacher().Teach(std::span(&Jobs[0], 1))[0];
  EXPECT_EQ(Results[0].Status, TTeachStatus::Taught);
  EXPECT_EQ(Results[0].Weights, Good.Weights);
  struct TCase {
    std::size_t Job;
    std::string Message;
    int Epoch;
  };
  for (const TCase& C : {TCase{1, "", 1}, TCase{2, SNoPatterns, 0}, TCase{3, SInputVectorDimension, 0},
                         TCase{4, FormatMessage(SWeightIndex, 10), 0}}) {
    SCOPED_TRACE("job " + std::to_string(C.Job));
    const TTeachResult& R = Results[C.Job];
    EXPECT_EQ(R.Status, TTeachStatus::Failed);
    ASSERT_TRUE(R.Error);
    if (C.Job == 1) EXPECT_THROW(std::rethrow_exception(R.Error), EInvalidOp);
    else EXPECT_EQ(test::MessageOf([&] { std::rethrow_exception(R.Error); }), C.Message);
    EXPECT_EQ(R.CurrentEpoch, C.Epoch);
  }
}

TEST_F(BatchTeaching, AStopRequestCancelsEveryJobSoon) {
  std::vector<TTeachJob> Jobs(40, Job(PatternSets[1], 1'000'000, 8));
  TBatchTeacher Teacher;
  std::stop_source Stop;
  std::thread Canceller([&] {
    while (Teacher.EpochsDone() == 0) std::this_thread::yield();
    Stop.request_stop();
  });
  const auto Results = Teacher.Teach(Jobs, Stop.get_token());
  Canceller.join();
  for (const auto& R : Results) {
    EXPECT_EQ(R.Status, TTeachStatus::Cancelled);
    EXPECT_LT(R.CurrentEpoch, 1'000'000);
  }
  EXPECT_LT(Teacher.EpochsDone(), Teacher.EpochsTotal());
  EXPECT_EQ(Teacher.JobsDone(), 40);
}

TEST_F(BatchTeaching, ANetworkOfAnotherShapeOrClassIsRefused) {
  auto Small = std::make_unique<TNeuralNetBP>(nullptr);
  Small->ResetNetwork();
  for (int Size : {4, 4, 1}) Small->AddLayer(Size);
  Small->AddPattern(TVectorFloat{1, 2, 3, 4}, TVectorFloat{0.5});
  EXPECT_EQ(test::MessageOf([&] { TeachJobOf(*Small, ProgramRandomStream()); }), SBatchNetwork);

  struct TOwnTransfer : TNeuralNetBP {
    using TNeuralNetBP::TNeuralNetBP;
    double Transfer(double X) const override { return X; }
  };
  TOwnTransfer Own(nullptr);
  Own.ResetNetwork();
  for (int Size : BatchLayerSizes) Own.AddLayer(Size);
  Own.AddPattern(TVectorFloat{1, 2, 3, 4}, TVectorFloat{0.5});
  EXPECT_EQ(test::MessageOf([&] { TeachJobOf(Own, ProgramRandomStream()); }), SBatchNetwork);
}

TEST(LaneExp, StaysWithinAUnitInTheLastPlaceOfTheCLibraryAndGivesTheSameBitsInEveryLane) {
  const double Inf = std::numeric_limits<double>::infinity();
  std::vector<double> X{0, -0.0, 1, -1, 1e-300, -1e-18, 0.5, 2.5, -7.25, 100, -100, 703.9, -703.9, 704.5,
                        -704.5, 709.7, 709.79, 710, -720, -745, -745.2, -800, Inf, -Inf};
  for (int i = 0; i < 20000; ++i) X.push_back(-30 + 60.0 * i / 20000 + 1e-7 * i);
  int Differ = 0;
  for (double x : X) {
    SCOPED_TRACE(x);
    const double Lane = LaneExp(x), C = std::exp(x);
    if (std::isinf(C) || C == 0) EXPECT_EQ(Lane, C);
    else EXPECT_LE(std::fabs(Lane - C), std::fabs(std::nextafter(C, Inf) - C) * (C < 0x1p-1022 ? 1 : 1.0000001));
    Differ += Lane != C;
  }
  EXPECT_LT(Differ, static_cast<int>(X.size()) / 100);  // nearly always the same bits
  EXPECT_TRUE(std::isnan(LaneExp(std::nan(""))));

  // Lanes take the same steps: a vector of arguments, some far out, gives each lane's bits,
  // whatever the width.
  const auto EveryLane = [&]<int N>(TLanes<N> V) {
    for (std::size_t At = 0; At + N <= X.size(); At += 3) {
      for (int l = 0; l < N; ++l) V.Set(l, X[At + static_cast<std::size_t>(l)]);
      const TLanes<N> E = LaneExp(V);
      for (int l = 0; l < N; ++l) ASSERT_EQ(std::bit_cast<std::uint64_t>(E[l]), std::bit_cast<std::uint64_t>(LaneExp(V[l]))) << N << " lanes";
    }
  };
  EveryLane(TLanes<4>{});
  EveryLane(TLanes<16>{});

  // And so do the kernels of every vector unit, which take some steps their own way, over
  // the whole fast range and beyond it.
  for (int i = 0; i <= 4000; ++i) X.push_back(-720 + 1440.0 * i / 4000 + 1e-9 * i);
  for (TVectorWidth Width : SupportedVectorWidths()) {
    SCOPED_TRACE(VectorWidthName(Width));
    const std::vector<double> E = detail::LaneExpOn(Width, X);
    for (std::size_t i = 0; i < X.size(); ++i)
      ASSERT_EQ(std::bit_cast<std::uint64_t>(E[i]), std::bit_cast<std::uint64_t>(LaneExp(X[i]))) << X[i];
  }
}
