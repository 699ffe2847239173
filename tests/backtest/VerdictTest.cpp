// The tests of the verdict on figures worked out by hand: exact binomial and McNemar p-values
// (the sums of binomial coefficients over 2^n, computed in exact fractions), and the verdict's
// words for each kind of outcome.
#include "backtest/Verdict.h"

#include <gtest/gtest.h>

#include <string>

#include "PairedFixture.h"

using namespace qv;

namespace {

TEST(VerdictTest, ExactBinomialAndMcNemarPValues) {
  struct Case {
    int Successes, Trials;
    double P;  // 2 * sum of C(n, i) / 2^n over the smaller tail, at most 1
  };
  const Case Cases[] = {
      {8, 10, 0.109375},                // 2 * (1 + 10 + 45) / 1024
      {2, 10, 0.109375},                // the other tail alike
      {10, 10, 0.001953125},            // 2 / 1024
      {0, 10, 0.001953125},
      {5, 10, 1},                       // half right
      {15, 20, 0.04138946533203125},    // 2 * 21700 / 2^20
      {60, 100, 0.05688793364098079},
      {600, 1000, 2.7284641560660184e-10},
      {1050, 2000, 0.026824146240280695},  // summed in logs
      {7, 13, 1},                          // as near half as 13 allows
      {5, 16, 0.210113525390625},
      {141, 293, 0.5591557522591308},
      {2, 3, 1},
      {0, 2, 0.5},
      {1, 1, 1},
      {0, 0, 1},                        // no trial: nothing shown
      {5, 2000, 0},                     // below the smallest double
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Successes) + " of " + std::to_string(C.Trials));
    EXPECT_NEAR(BinomialPValue(C.Successes, C.Trials), C.P, 1e-12 * C.P + 1e-300);
  }
  // McNemar counts only the pairs where one side alone was right.
  EXPECT_DOUBLE_EQ(McNemarPValue(7, 1), 0.0703125);  // 2 * (1 + 8) / 256
  EXPECT_DOUBLE_EQ(McNemarPValue(1, 7), 0.0703125);
  EXPECT_DOUBLE_EQ(McNemarPValue(3, 0), 0.25);
  EXPECT_EQ(McNemarPValue(0, 0), 1);

  TPairedStats Paired;
  EXPECT_FALSE(Paired.PValue());
  using D = TDirection;
  for (const auto& [Signal, Baseline] : {std::pair{D::Hit, D::Miss}, std::pair{D::Hit, D::Miss}, std::pair{D::Hit, D::Hit},
                                         std::pair{D::Miss, D::Hit}, std::pair{D::Flat, D::Flat},
                                         std::pair{D::None, D::Hit}, std::pair{D::Miss, D::Miss}})
    Paired.Add(Signal, Baseline);
  EXPECT_EQ(Paired.Bars, 5);  // a flat close and a bar the signal did not trade are left out
  EXPECT_EQ(Paired.SignalHits, 3);
  EXPECT_EQ(Paired.BaselineHits, 2);
  EXPECT_EQ(Paired.OnlySignal, 2);
  EXPECT_EQ(Paired.OnlyBaseline, 1);
  EXPECT_EQ(Paired.PValue(), 1);  // 2 * (1 + 3) / 8, at most 1

  EXPECT_EQ(PValueText(0.5591), "p = 0.56");
  EXPECT_EQ(PValueText(0.0231), "p = 0.023");
  EXPECT_EQ(PValueText(0.0004), "p < 0.001");
  EXPECT_EQ(PValueNumber(0.0004), "< 0.001");
}

using test::PairedOf;

TEST(VerdictTest, TheVerdictNamesAnEdgeOnlyWhereTheNumbersShowOne) {
  struct Case {
    const char* Name;
    int Hits, Directions;
    TPairedStats LastMove, AlwaysBuy;
    TVerdictKind Kind;
    const char* Words;
    const char* Sentence;
  };
  const TPairedStats Alike1 = PairedOf(290, 140, 20, 25), Alike2 = PairedOf(293, 141, 60, 69);  // p = 0.55, 0.48
  const Case Cases[] = {
      {"a coin", 141, 293, Alike1, Alike2, TVerdictKind::NoEdge, "no edge shown",
       "No evidence of an edge: right 48.1% of 293 (50%: p = 0.56), as often as the last move (p = 0.55) and always "
       "Buy (p = 0.48) on the same bars."},
      {"worse than the last move", 138, 295, PairedOf(295, 138, 10, 32), Alike2, TVerdictKind::WorseThanBaseline,
       "worse than the last move",
       "Worse than the last move on the same bars (p < 0.001); right 46.8% of 295 (50%: p = 0.29), as often as always "
       "Buy on the same bars (p = 0.48)."},
      {"an edge", 70, 100, PairedOf(100, 70, 25, 5), PairedOf(100, 70, 30, 10), TVerdictKind::Edge, "edge shown",
       "An edge: right 70.0% of 100 (50%: p < 0.001), better than the last move (p < 0.001) and always Buy (p = 0.002) "
       "on the same bars."},
      {"a steady rise", 40, 40, PairedOf(40, 40, 0, 0), PairedOf(40, 40, 0, 0), TVerdictKind::BeatsChance,
       "beats chance, not the baselines",
       "Beats chance, not the last move or always Buy: right 100.0% of 40 (50%: p < 0.001), as often as the last move "
       "(p = 1.00) and always Buy (p = 1.00) on the same bars."},
      {"better than one baseline only", 70, 100, PairedOf(100, 70, 25, 5), PairedOf(100, 70, 3, 3),
       TVerdictKind::BeatsChance, "beats chance, not always Buy",
       "Beats chance, not always Buy: right 70.0% of 100 (50%: p < 0.001), better than the last move on the same bars "
       "(p < 0.001), as often as always Buy on the same bars (p = 1.00)."},
      {"worse than chance", 30, 100, Alike1, Alike2, TVerdictKind::WorseThanChance, "worse than chance",
       "Worse than chance: right 30.0% of 100 (50%: p < 0.001), as often as the last move (p = 0.55) and always Buy "
       "(p = 0.48) on the same bars."},
      {"nothing scored", 0, 0, {}, {}, TVerdictKind::Nothing, "nothing to judge",
       "Nothing to judge: no Buy or Sell was followed by a close that moved."},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TStrategyStats Signal;
    Signal.Hits = C.Hits;
    Signal.Directions = C.Directions;
    const TVerdict V = VerdictOf(Signal, C.LastMove, C.AlwaysBuy);
    EXPECT_EQ(V.Kind, C.Kind);
    EXPECT_EQ(V.Words, C.Words);
    EXPECT_EQ(V.Sentence, C.Sentence);
    EXPECT_EQ(V.PValueVsChance.has_value(), C.Directions > 0);
  }
}

}  // namespace
