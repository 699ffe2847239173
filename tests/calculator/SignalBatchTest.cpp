/*
 * Checks that the batch teacher TTrainingBatch gives the same trainings as the single-network
 * path, and checks the consensus built from several trainings. Each task pairs a series made by
 * SeriesOf with a TrainingStream. Train runs all tasks in one call. Each result is then compared
 * with SignalOfSeries on a fresh TNeuralNetExtended, after the program's generator has been seeded
 * and reseeded the way the stream was. The fixture clears the repeatable seed after each test so
 * no seed leaks into the next one. The last tests cover ConsensusOf, ConsensusText and
 * ConsensusDecision on hand-built trainings, and the window showing a consensus.
 */
#include "calculator/SignalBatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stop_token>
#include <vector>

#include "../ErrorMessage.h"
#include "WindowFixture.h"
#include "data/NeuralNetExtended.h"
#include "engine/NeuralBaseTypes.h"
#include "files/Options.h"
#include "rtl/Exceptions.h"
#include "rtl/Random.h"

using namespace qv;

namespace {

// A series of Count prices around Start: a drift and a wave, the way prices move.
TSeriesInput SeriesOf(int Count, double Start, double Step, double Wave, const TSeriesRule& Rule, int Decimals = 4) {
  TSeriesInput S;
  // Each price is Start + Step*k + Wave*sin(1.7k), so the first price is exactly Start because sin
  // 0 is 0.
  for (int k = 0; k < Count; ++k) S.Prices.push_back(Start + Step * k + Wave * std::sin(1.7 * k));
  // Newest holds the last four prices, oldest first, so Count must be at least 4 here; TooShort is
  // cut only after it is built.
  for (int k = 0; k < 4; ++k) S.Newest[static_cast<std::size_t>(k)] = S.Prices[S.Prices.size() - 4 + static_cast<std::size_t>(k)];
  S.Last = S.Prices.back();
  S.Settings.StopLoss = 30;
  S.Settings.TakeProfit = 40;
  S.Settings.Decimals = Decimals;
  // The rule is kept by address, so the rule passed must outlive the returned series; the tests
  // pass the static ShortTermRule and LongTermRule.
  S.Rule = &Rule;
  return S;
}

struct SignalBatchTest : ::testing::Test {
  // Clearing the seed after every test keeps a seeded generator from fixing the draws of tests
  // that run later.
  void TearDown() override { SetRepeatableSeed(std::nullopt); }
};

// A training on the batch teacher gives what the window's own steps give with the same draws:
// the same kind, percentages and levels, and the prediction within what the batch teacher's
// exponential allows.
TEST_F(SignalBatchTest, ATrainingAgreesWithTheWindowsStepsOnTheSameDraws) {
  struct Case {
    const char* Name;
    TSeriesInput Series;
    std::uint64_t Seed;
    int Skip;  // reseeds before it: a long-term signal comes after a short-term one
  };
  const Case Cases[] = {
      {"rising short term", SeriesOf(10, 1.0842, 0.0004, 0.0011, ShortTermRule), 11, 0},
      {"falling short term", SeriesOf(10, 1.3358, -0.0006, 0.0009, ShortTermRule), 12, 0},
      {"yen prices learnt shifted", SeriesOf(10, 151.2, 0.15, 0.4, ShortTermRule, 2), 13, 0},
      {"long term of a loaded list", SeriesOf(50, 1.0931, -0.0002, 0.0025, LongTermRule), 14, ReseedsPerSignal},
      {"long term of 23 prices", SeriesOf(23, 1.2710, 0.0003, 0.0015, LongTermRule), 15, ReseedsPerSignal},
  };
  std::vector<TTrainingTask> Tasks;
  // Each task points into Cases, which stays alive until the results are read. Skip advances the
  // stream as many reseeds as the window makes before that signal.
  for (const Case& C : Cases) Tasks.push_back({&C.Series, TrainingStream(C.Seed, C.Skip)});
  TTrainingBatch Batch;
  const auto Trainings = Batch.Train(Tasks);
  ASSERT_TRUE(Trainings);
  ASSERT_EQ(Trainings->size(), std::size(Cases));
  // The batch counts LearningEpochs for each task, so the five cases give 5 * LearningEpochs.
  EXPECT_EQ(Batch.EpochsDone(), static_cast<long long>(std::size(Cases)) * LearningEpochs);

  for (std::size_t i = 0; i < std::size(Cases); ++i) {
    const Case& C = Cases[i];
    SCOPED_TRACE(C.Name);
    // The seed and the Skip calls to Randomize put the program's generator where
    // TrainingStream(C.Seed, C.Skip) starts, so both paths draw the same weights.
    SetRepeatableSeed(C.Seed);
    for (int k = 0; k < C.Skip; ++k) Randomize();
    TNeuralNetExtended Net(nullptr);
    ConfigureNetwork(Net);
    // The window's own path serves as the reference: one network, configured as the window
    // configures it, taught on the same prices.
    const TSeriesSignal Own = SignalOfSeries(Net, C.Series.Prices, C.Series.Settings, *C.Series.Rule);

    const TTraining& T = (*Trainings)[i];
    ASSERT_FALSE(T.Error);
    // The tolerance is relative, one part in a billion of the window's prediction.
    EXPECT_NEAR(T.Predicted, Own.Predicted, 1e-9 * std::fabs(Own.Predicted));
    // The kind, the adjusted percentages and both levels must match exactly, not just nearly.
    EXPECT_EQ(T.Decision.Kind, Own.Judgement.Decision.Kind);
    EXPECT_EQ(T.Decision.Buy, Own.Judgement.Decision.Buy);
    EXPECT_EQ(T.Decision.Sell, Own.Judgement.Decision.Sell);
    EXPECT_EQ(T.Decision.StopLossLevel, Own.Judgement.Decision.StopLossLevel);
    EXPECT_EQ(T.Decision.TakeProfitLevel, Own.Judgement.Decision.TakeProfitLevel);
  }
}

// Seeded trainings repeat to the bit, whatever else is taught beside them; a series that
// cannot be learnt fails alone with its error.
TEST_F(SignalBatchTest, SeededTrainingsRepeatAloneOrInABatchAndFailAlone) {
  const TSeriesInput Short = SeriesOf(10, 1.0842, 0.0004, 0.0011, ShortTermRule);
  const TSeriesInput Long = SeriesOf(50, 1.0931, -0.0002, 0.0025, LongTermRule);
  TSeriesInput TooShort = SeriesOf(10, 1.0842, 0.0004, 0.0011, ShortTermRule);
  TooShort.Prices.resize(4);  // no run of five prices: nothing to learn

  std::vector<TTrainingTask> Crowd;
  // Odd seeds take the short series and even seeds the long one, so the twenty trainings mix both
  // rules. The unlearnable series is added last, as task 20.
  for (std::uint64_t Seed = 1; Seed <= 20; ++Seed) Crowd.push_back({Seed % 2 ? &Short : &Long, TrainingStream(Seed)});
  Crowd.push_back({&TooShort, TrainingStream(99)});
  TTrainingBatch Batch;
  // Two threads let the tasks train side by side, which is what could disturb a shared generator
  // if streams were not separate.
  Batch.SetThreadCount(2);
  const auto All = Batch.Train(Crowd);
  ASSERT_TRUE(All);
  // The failing task's error is rethrown and its message must be SNoValues; the other tasks are
  // still returned.
  EXPECT_EQ(test::MessageOf([&] { std::rethrow_exception((*All).back().Error); }), SNoValues);

  // Task 0 is seed 1 on the short series and task 7 is seed 8 on the long one, so both rules are
  // checked alone.
  for (const std::size_t i : {std::size_t{0}, std::size_t{7}}) {
    SCOPED_TRACE(i);
    const std::vector<TTrainingTask> One{Crowd[i]};
    // A new batch holding only that task must reproduce the crowd's result bit for bit, so a
    // result depends only on its own series and stream.
    const auto Alone = TTrainingBatch().Train(One);
    ASSERT_TRUE(Alone);
    ASSERT_FALSE((*Alone)[0].Error);
    EXPECT_EQ((*Alone)[0].Predicted, (*All)[i].Predicted);
    EXPECT_EQ((*Alone)[0].Decision.Buy, (*All)[i].Decision.Buy);
    EXPECT_EQ((*Alone)[0].Decision.Kind, (*All)[i].Decision.Kind);
  }
  // Different seeds start from different weights.
  EXPECT_NE((*All)[0].Predicted, (*All)[2].Predicted);
}

TEST_F(SignalBatchTest, ABatchLargerThanOneSliceGivesEachTrainingItsOwnResult) {
  // More tasks than one slice of prepared networks holds: the trainings on either side of
  // the slice's edge, and the last, are what they are alone; a failure stays in its task.
  const TSeriesInput Short = SeriesOf(10, 1.0842, 0.0004, 0.0011, ShortTermRule);
  TSeriesInput TooShort = Short;
  TooShort.Prices.resize(4);
  TTrainingBatch Batch;
  // Failing, at Slice + 14, lies in the second slice, so a failure there must not touch the first
  // slice's results.
  const std::size_t Slice = Batch.SliceSize(), Failing = Slice + 14;
  ASSERT_GE(Slice, 256u);
  std::vector<TTrainingTask> Tasks;
  // Slice + 44 tasks are numbered with seeds i + 1; only the task at Failing gets the four-price
  // series.
  for (std::size_t i = 0; i < Slice + 44; ++i) Tasks.push_back({i == Failing ? &TooShort : &Short, TrainingStream(i + 1)});
  Batch.ResetProgress(static_cast<long long>(Tasks.size()) * LearningEpochs);
  const auto All = Batch.Train(Tasks);
  ASSERT_TRUE(All);
  ASSERT_EQ(All->size(), Tasks.size());
  EXPECT_EQ(Batch.EpochsDone(), Batch.EpochsTotal());
  for (std::size_t i = 0; i < All->size(); ++i) EXPECT_EQ(static_cast<bool>((*All)[i].Error), i == Failing) << i;
  // Slice - 1 and Slice sit on either side of the first slice's edge, and Slice + 43 is the last
  // task.
  for (const std::size_t i : {Slice - 1, Slice, Slice + 43}) {
    SCOPED_TRACE(i);
    const auto Alone = TTrainingBatch().Train(std::vector<TTrainingTask>{Tasks[i]});
    ASSERT_TRUE(Alone);
    EXPECT_EQ((*Alone)[0].Predicted, (*All)[i].Predicted);
    EXPECT_EQ((*Alone)[0].Decision.Buy, (*All)[i].Decision.Buy);
  }
}

TEST_F(SignalBatchTest, AStopRequestReturnsNothing) {
  const TSeriesInput Short = SeriesOf(10, 1.0842, 0.0004, 0.0011, ShortTermRule);
  const std::vector<TTrainingTask> Tasks(3, {&Short, TrainingStream(1)});
  std::stop_source Stop;
  // The stop is requested before Train starts, so no task's result may come back: the call returns
  // an empty result rather than a partial list.
  Stop.request_stop();
  EXPECT_FALSE(TTrainingBatch().Train(Tasks, Stop.get_token()));
}

TEST(StreamsTest, ATrainingStreamStandsWhereTheProgramsStreamStandsAfterAsManyReseeds) {
  // The stream must stand where the program's generator stands after 0, 1 or ReseedsPerSignal
  // reseeds, tested by one more reseed on each side and then one draw.
  for (int Skip : {0, 1, ReseedsPerSignal}) {
    SCOPED_TRACE(Skip);
    SetRepeatableSeed(31);
    for (int k = 0; k < Skip; ++k) Randomize();
    TRandomStream Stream = TrainingStream(31, Skip);
    Randomize();
    Stream.Randomize();
    EXPECT_EQ(Stream.Random(), Random());
  }
  SetRepeatableSeed(std::nullopt);
  // MixSeed depends on the order of its last two arguments and on its first, and the same
  // arguments always give the same value.
  EXPECT_NE(MixSeed(5, 1, 0), MixSeed(5, 0, 1));
  EXPECT_NE(MixSeed(5, 1, 0), MixSeed(6, 1, 0));
  EXPECT_EQ(MixSeed(5, 1, 0), MixSeed(5, 1, 0));
}

// ---------------------------------------------------------------------------------------
// Consensus

TTraining Training(int Kind, double Predicted, float Buy, float Sell) {
  // Builds a training with no error, setting only what the consensus reads: kind, percentages and
  // prediction.
  TTraining T;
  T.Decision.Kind = Kind;
  T.Decision.Buy = Buy;
  T.Decision.Sell = Sell;
  T.Predicted = Predicted;
  return T;
}

TEST(ConsensusTest, SharesMedianAndTheSignalMostTrainingsGive) {
  constexpr int B = SignalKind::Buy, S = SignalKind::Sell, N = SignalKind::NoTrade;
  struct Case {
    const char* Name;
    std::vector<int> Kinds;
    int Kind;
    const char* Text;
  };
  // A kind wins by having the most trainings, not half of them: in "most, not half", Buy has 3 of
  // 6 against 2 No trade and 1 Sell. Any tie at the top gives No trade, and the text names every
  // tied kind.
  const Case Cases[] = {
      {"one training", {S}, S, "Sell in 1 of 1 trainings"},
      {"eight of ten", {S, S, B, S, S, N, S, S, S, S}, S, "Sell in 8 of 10 trainings"},
      {"most, not half", {B, B, S, N, N, B}, B, "Buy in 3 of 6 trainings"},
      {"a tie of Buy and Sell", {B, S, S, B, N}, N, "No trade: Buy and Sell in 2 of 5 trainings each"},
      {"a tie of all three", {B, S, N}, N, "No trade: Buy, Sell and No trade in 1 of 3 trainings each"},
      {"No trade most often", {N, N, B}, N, "No trade in 2 of 3 trainings"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<TTraining> Runs;
    // Every training has prediction 1.0 and 50/50, so only the kinds differ between the cases.
    for (int Kind : C.Kinds) Runs.push_back(Training(Kind, 1.0, 50, 50));
    const TConsensus Consensus = ConsensusOf(Runs);
    EXPECT_EQ(Consensus.Runs, static_cast<int>(C.Kinds.size()));
    EXPECT_EQ(Consensus.Kind, C.Kind);
    EXPECT_EQ(ConsensusText(Consensus), C.Text);
    for (int Kind : {B, S, N})
      EXPECT_EQ(Consensus.Count[static_cast<std::size_t>(Kind)], std::count(C.Kinds.begin(), C.Kinds.end(), Kind));
  }

  // The median price, the mean percentages; a failed training counts for nothing.
  std::vector<TTraining> Odd{Training(B, 1.30, 70, 30), Training(B, 1.10, 60, 40), Training(S, 1.20, 35, 65)};
  // A failed training carries extreme values. If it were counted, the median and the means would
  // move, and Runs would be 4 instead of 3.
  TTraining Failed = Training(S, 9.9, 0, 100);
  Failed.Error = std::make_exception_ptr(Exception("failed"));
  Odd.push_back(Failed);
  const TConsensus Three = ConsensusOf(Odd);
  EXPECT_EQ(Three.Runs, 3);
  // The median of 1.10, 1.20 and 1.30 is 1.20. The mean Buy is (70 + 60 + 35) / 3 = 55 and the
  // mean Sell is (30 + 40 + 65) / 3 = 45.
  EXPECT_EQ(Three.Predicted, 1.20);
  EXPECT_FLOAT_EQ(Three.Buy, 55);
  EXPECT_FLOAT_EQ(Three.Sell, 45);
  Odd.push_back(Training(S, 1.40, 20, 80));
  // With 1.40 added there are four good trainings, 1.10, 1.20, 1.30 and 1.40, so the median is the
  // mean of the middle two, (1.20 + 1.30) / 2 = 1.25.
  EXPECT_DOUBLE_EQ(ConsensusOf(Odd).Predicted, 1.25);

  // Its decision: the kind and the levels of that kind, counted from the newest price.
  TSignalSettings Settings;
  Settings.StopLoss = 30;
  Settings.TakeProfit = 40;
  // Three is Buy (two Buy against one Sell). On the long-term rule, 30 pips of 0.0001 taken half
  // as far again give 0.0045 below for the stop-loss, and 40 pips give 0.006 above for the
  // take-profit.
  const TDecision D = ConsensusDecision(Three, 1.2000, Settings, LongTermRule);
  EXPECT_EQ(D.Kind, B);
  EXPECT_DOUBLE_EQ(D.StopLossLevel, 1.2000 - 0.0045);
  EXPECT_DOUBLE_EQ(D.TakeProfitLevel, 1.2000 + 0.006);
  TConsensus Tie = Three;
  Tie.Kind = N;
  // A No trade consensus has no levels, so the stop-loss level stays 0.
  EXPECT_EQ(ConsensusDecision(Tie, 1.2, Settings, LongTermRule).StopLossLevel, 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The window with several trainings per signal

namespace {

struct ConsensusWindowTest : test::WindowTest {
  // Edits 1 to 10 get the ten prices oldest first, and edits 11 to 20 get the same prices in
  // reverse, so both series have data.
  void TypeSeries() {
    const char* Short[] = {"1.0842", "1.0847", "1.0839", "1.0851", "1.0858", "1.0855", "1.0862", "1.0869", "1.0866", "1.0874"};
    for (int i = 0; i < 10; ++i) {
      Form->Edit(1 + i).SetText(Short[i]);
      Form->Edit(11 + i).SetText(Short[9 - i]);
    }
  }
};

TEST_F(ConsensusWindowTest, ShowsTheConsensusOfTheStoredNumberOfTrainings) {
  // The count is written into the options file of the test's folder, and the window reads it only
  // when ReadTrainingsPerSignal is called.
  SaveTrainingsPerSignal(5, PathOf("SYS"));
  Form->ReadTrainingsPerSignal();  // as after the options dialog
  ASSERT_EQ(Form->TrainingsPerSignal, 5);
  TypeSeries();
  Form->CalculateButtonClick();
  ASSERT_TRUE(Script.Errors.empty()) << Script.Errors.front();

  struct Series {
    const TConsensus& Consensus;
    int Kind;
    const TLabelState &Text, &Predicted;
    const TVector& Chart;
  };
  // Both series are checked through references into the window: the consensus, the kind shown, the
  // consensus text, the predicted price and the chart.
  for (const Series S : {Series{Form->ShortTermConsensus, Form->BuySell, Form->ShortTermConsensusText,
                                Form->PredictedPriceShortStaticText, Form->SumSignal},
                         Series{Form->LongTermConsensus, Form->BuySell_2, Form->LongTermConsensusText,
                                Form->PredictedPriceLongStaticText, Form->SumSignal_2}}) {
    EXPECT_EQ(S.Consensus.Runs, 5);
    // Every training lands in one of the three kinds, so the counts add up to the five runs.
    EXPECT_EQ(S.Consensus.Count[0] + S.Consensus.Count[1] + S.Consensus.Count[2], 5);
    EXPECT_EQ(S.Kind, S.Consensus.Kind);
    EXPECT_EQ(S.Text.Caption(), ConsensusText(S.Consensus));
    EXPECT_NE(S.Text.Caption().find(" of 5 trainings"), std::string::npos);
    // The chart holds eleven values, and its last one is the consensus's median prediction, not
    // any single training's.
    EXPECT_EQ(S.Chart.size(), 11u);
    EXPECT_EQ(S.Chart.back(), S.Consensus.Predicted);
    EXPECT_EQ(S.Predicted.Caption(), PriceText(S.Consensus.Predicted, 4));
  }
  EXPECT_FALSE(Form->ProgressBar1.Visible());
  // The window must have processed messages during the batch, so the interface does not freeze
  // while teaching.
  EXPECT_GT(Script.ProcessMessagesCalls, 0) << "the window stays responsive while the batch teaches";

  // Seeded, the same trainings again; a new calculation clears the words first.
  const std::string Short = Form->ShortTermConsensusText.Caption(), Probability = Form->Label1.Caption();
  // 2024 is the seed the fixture set before the first calculation, so the second calculation
  // repeats the same trainings and texts.
  SetRepeatableSeed(2024);
  Form->CalculateButtonClick();
  EXPECT_EQ(Form->ShortTermConsensusText.Caption(), Short);
  EXPECT_EQ(Form->Label1.Caption(), Probability);
  // Clearing empties the consensus text too.
  Form->ClearButtonClick();
  EXPECT_EQ(Form->ShortTermConsensusText.Caption(), "");
}

TEST_F(ConsensusWindowTest, OneTrainingShowsNoConsensus) {
  TypeSeries();
  Form->CalculateButtonClick();
  // With no count stored, the window keeps one training per signal, so no consensus is built and
  // Runs stays 0.
  EXPECT_EQ(Form->TrainingsPerSignal, 1);
  EXPECT_EQ(Form->ShortTermConsensusText.Caption(), "");
  EXPECT_EQ(Form->LongTermConsensusText.Caption(), "");
  EXPECT_EQ(Form->ShortTermConsensus.Runs, 0);
}

}  // namespace
