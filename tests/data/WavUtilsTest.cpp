/*
 * Checks the Daubechies filters of orders 1 to 10 for their defining properties, then the wavelet
 * decomposition built on them. Tests cover level and length bookkeeping, odd-length padding,
 * partial results after a failing level, exact Haar values, reconstruction of random series and
 * smoothing. MaxLevels predicts how many levels a length and filter allow, so that the exhaustive
 * reconstruction test can try every valid level count and then expect the next one to fail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "data/WavUtils.h"
#include "rtl/Exceptions.h"
#include "../ErrorMessage.h"

using namespace qv;

namespace {

const double Root2 = std::sqrt(2.0);

using test::MessageOf;

// How many levels WaveletDecompose accepts for a series of Length values and a filter of
// FilterLength coefficients: each level needs a padded input at least as long as the filter.
// The Haar filter (length 2) takes any number of levels once one value is left; Unbounded
// then tells so, and the count stops at the first level that maps one value onto one.
int MaxLevels(int Length, int FilterLength, bool& Unbounded) {
  Unbounded = false;
  int Levels = 0;
  // Each level pads an odd count to even and halves it. Length 10 with a filter of 4 goes 10, 5
  // (padded 6), 3 (padded 4), 2, and then 2 < 4, so 3 levels. With the Haar filter a single value
  // pads to 2 and halves back to 1, which can repeat forever.
  for (int n = Length;; ++Levels) {
    const int Padded = n % 2 == 0 ? n : n + 1;
    if (Padded < FilterLength) return Levels;
    if (Padded / 2 == n) {
      Unbounded = true;
      return Levels + 1;
    }
    n = Padded / 2;
  }
}

}  // namespace

TEST(DaubechiesFilters, AreOrthonormalExtremalPhaseFilters) {
  for (int Order = 1; Order <= 10; ++Order) {
    SCOPED_TRACE("order " + std::to_string(Order));
    const TVector& H = DaubechiesFilter(Order);
    // Order N has 2N coefficients.
    ASSERT_EQ(H.size(), 2u * static_cast<unsigned>(Order));
    double Sum = 0, Squares = 0, Front = 0, Back = 0;
    for (std::size_t j = 0; j < H.size(); ++j) {
      Sum += H[j];
      Squares += H[j] * H[j];
      (j < H.size() / 2 ? Front : Back) += H[j] * H[j];
    }
    EXPECT_NEAR(Sum, Root2, 1e-12);
    EXPECT_NEAR(Squares, 1.0, 1e-12);
    // Orthogonal to its even shifts.
    for (std::size_t Shift = 2; Shift < H.size(); Shift += 2) {
      double Dot = 0;
      for (std::size_t j = 0; j + Shift < H.size(); ++j) Dot += H[j] * H[j + Shift];
      EXPECT_NEAR(Dot, 0.0, 1e-12) << "shift " << Shift;
    }
    // Order vanishing moments of the high-pass mirror: sum of (-1)^j j^p h[j] is 0, p < Order.
    for (int p = 0; p < Order; ++p) {
      double Moment = 0, Scale = 0;
      for (std::size_t j = 0; j < H.size(); ++j) {
        const double Term = std::pow(static_cast<double>(j), p) * H[j];
        Moment += j % 2 == 0 ? Term : -Term;
        Scale += std::fabs(Term);
      }
      // Dividing by the sum of absolute terms keeps the tolerance meaningful, since j^p reaches
      // 19^9 at order 10.
      EXPECT_NEAR(Moment / Scale, 0.0, 1e-11) << "moment " << p;
    }
    // Extremal phase with coefficient 0 first: the energy sits in the front half.
    if (Order > 1) {
      EXPECT_GT(Front, Back);
    }
  }
  EXPECT_NEAR(DaubechiesFilter(2)[0], (1 + std::sqrt(3.0)) / (4 * Root2), 1e-12);
  EXPECT_DOUBLE_EQ(DaubechiesFilter(1)[0], 1 / Root2);
  EXPECT_EQ(MessageOf([] { DaubechiesFilter(0); }), SBadWaveletOrder);
  EXPECT_EQ(MessageOf([] { DaubechiesFilter(11); }), SBadWaveletOrder);
}

TEST(WaveletDecompose, TenValuesOrderTwoHalveTheLengthPerLevel) {
  const TVector Series{1.10, 1.12, 1.11, 1.15, 1.14, 1.18, 1.17, 1.16, 1.19, 1.21};
  TDecomposition D;
  WaveletDecompose(Series, 2, 2, D);
  EXPECT_EQ(D.Order, 2);
  EXPECT_EQ(D.SignalLength, 10);
  ASSERT_EQ(D.Details.size(), 2u);
  // Ten values halve to 5. Five are padded to 6 and halve to 3, which is also the approximation's
  // length.
  EXPECT_EQ(D.Details[0].size(), 5u);
  EXPECT_EQ(D.Details[1].size(), 3u);
  EXPECT_EQ(D.Approximation.size(), 3u);
  EXPECT_EQ(WaveletSmooth(D).size(), 10u);
  for (const TVector& Detail : D.Details)
    for (const double d : Detail) EXPECT_EQ(d, 0.0);
}

TEST(WaveletDecompose, FailingLevelKeepsTheLevelsBeforeIt) {
  const TVector Series{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  TDecomposition D;
  // 10 -> 5 -> 3 -> 2 values; the fourth level sees 2 values against a filter of 4.
  EXPECT_EQ(MessageOf([&] { WaveletDecompose(Series, 2, 4, D); }), SSignalTooShort);
  // The failing fourth level still adds an empty detail entry, and the approximation stays that of
  // the third level, 2 values.
  ASSERT_EQ(D.Details.size(), 4u);
  EXPECT_EQ(D.Details[0].size(), 5u);
  EXPECT_EQ(D.Details[1].size(), 3u);
  EXPECT_EQ(D.Details[2].size(), 2u);
  EXPECT_TRUE(D.Details[3].empty());
  EXPECT_EQ(D.Approximation.size(), 2u);
}

TEST(WaveletDecompose, NoLevelsGiveTheSeriesBack) {
  const TVector Series{3, 1, 4, 1, 5};
  // Zero or negative level counts do no transform, and reconstruct and smooth hand the series back
  // unchanged.
  for (const int Levels : {0, -1, -7}) {
    SCOPED_TRACE("levels " + std::to_string(Levels));
    TDecomposition D;
    WaveletDecompose(Series, 3, Levels, D);
    EXPECT_TRUE(D.Details.empty());
    EXPECT_EQ(D.Approximation, Series);
    EXPECT_EQ(WaveletReconstruct(D), Series);
    EXPECT_EQ(WaveletSmooth(D), Series);
  }
}

TEST(WaveletDecompose, OrderOneIsTheHaarTransform) {
  TDecomposition D;
  WaveletDecompose(TVector{1, 2, 3, 4}, 1, 1, D);
  ASSERT_EQ(D.Approximation.size(), 2u);
  // The Haar approximations are pair sums over root 2: (1 + 2) / root 2 and (3 + 4) / root 2. The
  // details are the pair differences, (1 - 2) / root 2.
  EXPECT_NEAR(D.Approximation[0], 3 / Root2, 1e-15);
  EXPECT_NEAR(D.Approximation[1], 7 / Root2, 1e-15);
  ASSERT_EQ(D.Details.size(), 1u);
  ASSERT_EQ(D.Details[0].size(), 2u);
  EXPECT_NEAR(D.Details[0][0], -1 / Root2, 1e-15);
  EXPECT_NEAR(D.Details[0][1], -1 / Root2, 1e-15);
}

TEST(WaveletDecompose, RejectsOrdersOutsideOneToTen) {
  for (const int Order : {0, 11, -1}) {
    SCOPED_TRACE("order " + std::to_string(Order));
    TDecomposition D;
    D.Order = 5;
    EXPECT_EQ(MessageOf([&] { WaveletDecompose(TVector{1, 2, 3, 4}, Order, 1, D); }), SBadWaveletOrder);
    // The bad order is rejected before the decomposition is written.
    EXPECT_EQ(D.Order, 5);
  }
}

TEST(WaveletReconstruct, RejectsABadOrderAndAWrongLength) {
  TDecomposition D;
  WaveletDecompose(TVector{1, 2, 3, 4, 5, 6}, 1, 1, D);
  TDecomposition NoOrder = D;
  NoOrder.Order = 0;
  EXPECT_EQ(MessageOf([&] { WaveletReconstruct(NoOrder); }), SBadWaveletOrder);
  EXPECT_EQ(MessageOf([&] { WaveletSmooth(NoOrder); }), SBadWaveletOrder);
  TDecomposition Longer = D;
  Longer.SignalLength = 7;
  // A 6-value decomposition cannot rebuild the 7 values the length asks for.
  EXPECT_EQ(MessageOf([&] { WaveletReconstruct(Longer); }), SReconstructedLength);
}

// Haar smoothing keeps the means of blocks of 2^levels values; an odd input is padded with
// the mean of its last and first values and the extra value dropped again.
TEST(WaveletSmooth, OrderOneKeepsBlockMeans) {
  struct Case {
    TVector Series;
    int Levels;
    TVector Expected;
  };
  const Case Cases[] = {
      {{1, 2, 3, 4}, 1, {1.5, 1.5, 3.5, 3.5}},
      {{1, 2, 3, 4}, 2, {2.5, 2.5, 2.5, 2.5}},
      {{1, 2, 3}, 1, {1.5, 1.5, 2.5}},                     // padded with (3 + 1) / 2 = 2
      {{4, 0, 2, 6, 1}, 1, {2, 2, 4, 4, 1.75}},            // padded with (1 + 4) / 2 = 2.5
      {{4, 0, 2, 6, 1}, 2, {3, 3, 3, 3, 1.8125}},          // means 2, 4, 1.75 padded with 1.875
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(::testing::PrintToString(C.Series) + " levels " + std::to_string(C.Levels));
    TDecomposition D;
    WaveletDecompose(C.Series, 1, C.Levels, D);
    const TVector Smooth = WaveletSmooth(D);
    ASSERT_EQ(Smooth.size(), C.Expected.size());
    for (std::size_t i = 0; i < Smooth.size(); ++i) EXPECT_NEAR(Smooth[i], C.Expected[i], 1e-12) << i;
  }
}

TEST(WaveletSmooth, KeepsAConstantSeries) {
  struct Case {
    int Length, Order, Levels;
  };
  // Odd lengths exercise the padding, which keeps a constant series constant.
  const Case Cases[] = {{10, 2, 2}, {9, 2, 2}, {11, 1, 3}, {13, 3, 1}, {21, 4, 2}, {40, 10, 1}};
  for (const Case& C : Cases) {
    SCOPED_TRACE("length " + std::to_string(C.Length) + " order " + std::to_string(C.Order));
    TDecomposition D;
    WaveletDecompose(TVector(static_cast<std::size_t>(C.Length), 1.2345), C.Order, C.Levels, D);
    const TVector Smooth = WaveletSmooth(D);
    ASSERT_EQ(Smooth.size(), static_cast<std::size_t>(C.Length));
    for (const double v : Smooth) EXPECT_NEAR(v, 1.2345, 1e-12);
  }
}

TEST(WaveletReconstruct, GivesTheSeriesBackForEveryOrderLengthAndLevel) {
  std::mt19937 Generator(20240611u);
  std::uniform_real_distribution<double> Price(0.5, 2.0);
  for (int Order = 1; Order <= 10; ++Order) {
    // Lengths start at the filter's length, so at least one level is possible.
    for (int Length = 2 * Order; Length <= 64; ++Length) {
      TVector Series(static_cast<std::size_t>(Length));
      for (double& v : Series) v = Price(Generator);
      bool Unbounded = false;
      const int Allowed = MaxLevels(Length, 2 * Order, Unbounded);
      for (int Levels = 0; Levels <= Allowed; ++Levels) {
        SCOPED_TRACE("order " + std::to_string(Order) + " length " + std::to_string(Length) +
                     " levels " + std::to_string(Levels));
        TDecomposition D;
        WaveletDecompose(Series, Order, Levels, D);
        const TVector Back = WaveletReconstruct(D);
        ASSERT_EQ(Back.size(), Series.size());
        for (std::size_t i = 0; i < Back.size(); ++i) ASSERT_NEAR(Back[i], Series[i], 1e-10) << i;
      }
      TDecomposition D;
      // One level beyond Allowed must raise SSignalTooShort. For Haar, where MaxLevels found the
      // levels unbounded, it must instead succeed, compared against the "no error" text.
      EXPECT_EQ(MessageOf([&] { WaveletDecompose(Series, Order, Allowed + 1, D); }),
                Unbounded ? "no error" : SSignalTooShort)
          << "order " << Order << " length " << Length;
    }
  }
}
