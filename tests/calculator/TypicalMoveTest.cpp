// The typical move of one bar, found without copying the list's closes: exactly the median a
// sort of all the moves gives, for lists short and long, with few values and many.
#include "calculator/TypicalMove.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace qv {
namespace {

// The median of the moves by a sort of them all.
std::optional<double> SortedMedian(const std::vector<double>& Closes) {
  if (Closes.size() < 2) return std::nullopt;
  std::vector<double> Moves;
  for (std::size_t i = 1; i < Closes.size(); ++i) Moves.push_back(std::fabs(Closes[i] - Closes[i - 1]));
  std::sort(Moves.begin(), Moves.end());
  const std::size_t Middle = Moves.size() / 2;
  return Moves.size() % 2 == 1 ? Moves[Middle] : (Moves[Middle - 1] + Moves[Middle]) / 2;
}

// A walk of Count closes quoted with Decimals decimals, from a fixed generator.
std::vector<double> Walk(std::size_t Count, int Decimals, std::uint64_t Seed) {
  std::vector<double> Closes;
  double Close = 1.08512;
  const double Unit = std::pow(10.0, -Decimals);
  for (std::size_t i = 0; i < Count; ++i) {
    Seed = Seed * 6364136223846793005ULL + 1442695040888963407ULL;
    Close += (static_cast<int>(Seed >> 54) - 512) * Unit;  // up to 512 units either way
    Closes.push_back(std::round(Close / Unit) * Unit);
  }
  return Closes;
}

TEST(TypicalMoveTest, IsTheMedianOfTheMovesForEveryKindOfList) {
  // Over a million moves the median is narrowed down pass by pass; under it, gathered at once.
  std::vector<double> TwoClusters;  // even count, the middle two moves far apart
  for (int i = 0; i < 1500001; ++i) TwoClusters.push_back(i % 2 == 0 ? 1.0 : (i % 4 == 1 ? 1.0001 : 1.0005));
  std::vector<double> Flat(1200002, 2018.71);  // every move 0
  std::vector<double> Steady;                   // every move the same, not 0
  for (int i = 0; i < 1100001; ++i) Steady.push_back(i * 0.5);
  struct Case {
    const char* Name;
    std::vector<double> Closes;
  };
  const Case Cases[] = {
      {"no close", {}},
      {"one close", {1.1}},
      {"one move", {1.1, 1.3}},
      {"an odd count of moves", {1.1, 1.3, 1.2, 1.6}},
      {"an even count of moves", {1.1, 1.3, 1.2, 1.6, 1.55}},
      {"a short walk of five decimals", Walk(5000, 5, 1)},
      {"a long walk of five decimals, odd", Walk(2000001, 5, 2)},
      {"a long walk of five decimals, even", Walk(2000002, 5, 3)},
      {"a long walk of eight decimals", Walk(1500000, 8, 4)},
      {"two clusters of moves", TwoClusters},
      {"a flat market", Flat},
      {"a steady rise", Steady},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Name);
    const std::optional<double> Expected = SortedMedian(Row.Closes);
    const std::optional<double> Move = TypicalBarMove(Row.Closes);
    ASSERT_EQ(Move.has_value(), Expected.has_value());
    if (Expected) {
      EXPECT_EQ(*Move, *Expected);  // the same double, bit for bit
    }
  }
}

}  // namespace
}  // namespace qv
