/*
 * Tests the random number helpers. Random stays in [0, 1), and RandomInt(n) stays in [0, n),
 * giving 0 for an n of zero or less. A repeatable seed makes every reseed by Randomize give the
 * same draws, and clock reseeds in quick succession still give different draws.
 */
#include <gtest/gtest.h>

#include <set>

#include "rtl/Random.h"

using namespace qv;

TEST(Random, DrawsStayInTheirRanges) {
  RandSeed(1);
  std::vector<int> Counts(7, 0);
  for (int i = 0; i < 70000; ++i) {
    const double D = Random();
    ASSERT_GE(D, 0.0);
    ASSERT_LT(D, 1.0);
    const int N = RandomInt(7);
    ASSERT_GE(N, 0);
    ASSERT_LT(N, 7);
    ++Counts[static_cast<std::size_t>(N)];
  }
  // With 70000 draws over 7 values each value expects 10000, and 500 allows a 5% spread either
  // way.
  for (int C : Counts) EXPECT_NEAR(C, 10000, 500);  // roughly uniform
  EXPECT_EQ(RandomInt(0), 0);
  EXPECT_EQ(RandomInt(-4), 0);
}

TEST(Random, ReseedingFromTheClockInOneTickGivesNewSequences) {
  SetRepeatableSeed(std::nullopt);
  std::set<double> First;
  for (int i = 0; i < 50; ++i) {
    Randomize();
    First.insert(Random());
  }
  EXPECT_EQ(First.size(), 50u);
}

TEST(Random, ARepeatableSeedRepeatsEveryDraw) {
  const auto Draws = [] {
    SetRepeatableSeed(77);
    std::vector<double> D;
    for (int i = 0; i < 5; ++i) {
      Randomize();  // reseeds from the fixed seed and the reseed count
      D.push_back(Random());
      D.push_back(RandomInt(1000));
    }
    return D;
  };
  const auto A = Draws();
  EXPECT_EQ(A, Draws());
  EXPECT_NE(A[0], A[2]);  // each reseed still gives a new sequence
  SetRepeatableSeed(std::nullopt);
}
