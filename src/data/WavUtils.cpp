#include "data/WavUtils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "rtl/Exceptions.h"

namespace qv {

namespace {

constexpr int MaxOrder = 10;  // db10 is the longest filter of the table

// Daubechies extremal-phase scaling filters db1 to db10 as published (I. Daubechies, "Ten
// Lectures on Wavelets", 1992, table 6.1), coefficient 0 first, so that coefficient 0 of db2 is
// (1 + sqrt 3) / (4 sqrt 2); each divided by sqrt 2 so that a row sums to 1, and given to
// 14 significant digits. Row 2 keeps the digits the system has always used, which differ
// from the exact filter in the 13th digit.
const double StoredFilters[MaxOrder][2 * MaxOrder] = {
    // db1
    {0.5, 0.5},
    // db2
    {0.34150635094622, 0.59150635094587, 0.15849364905378, -0.09150635094587},
    // db3
    {0.23523360389208, 0.57055845791572, 0.32518250026312, -0.095467207784164,
     -0.060416104155198, 0.024908749868442},
    // db4
    {0.16290171402565, 0.50547285754591, 0.44610006912338, -0.019787513117822, -0.13225358368452,
     0.021808150237089, 0.023251800535491, -0.0074934946651807},
    // db5
    {0.11320949129178, 0.42697177135251, 0.51216347212960, 0.097883480673905, -0.17132835769147,
     -0.022800565941774, 0.054851329321067, -0.0044134000541791, -0.0088959350509771,
     0.0023587139695339},
    // db6
    {0.078871216001451, 0.34975190703762, 0.53113187994087, 0.22291566146502, -0.15999329944606,
     -0.091759032030148, 0.068944046487372, 0.019461604854165, -0.022331874165095,
     0.00039162557614858, 0.0033780311814639, -0.00076176690280125},
    // db7
    {0.055049715372812, 0.28039564181276, 0.51557424581810, 0.33218624110554, -0.10175691123135,
     -0.15841750564033, 0.050423232504694, 0.057001722579872, -0.026891226294845,
     -0.011719970782103, 0.0088748961896808, 0.00030375749770107, -0.0012739523590937,
     0.00025011342656125},
    // db8
    {0.038477811054076, 0.22123362357612, 0.47774307521387, 0.41390826621120, -0.011192867666880,
     -0.20082931639049, 0.00033409704622012, 0.091038178423658, -0.012281950522848,
     -0.031175103325139, 0.0098860796483508, 0.0061844224098159, -0.0034438596284418,
     -0.00027700227447939, 0.00047761485564963, -0.000083068630686613},
    // db9
    {0.026925174794663, 0.17241715190698, 0.42767453217971, 0.46477285718315, 0.094184774753184,
     -0.20737588090094, -0.068476774512383, 0.10503417113951, 0.021726337730615,
     -0.047823632060097, 0.00017744640661652, 0.015812082926256, -0.0033398101131386,
     -0.0030274802875451, 0.0013064836402472, 0.00016290733567609, -0.00017816487951078,
     0.000027822757017155},
    // db10
    {0.018858578796121, 0.13306109139692, 0.37278753574323, 0.48681405536682, 0.19881887088451,
     -0.17666810089706, -0.13855493936048, 0.090063724266697, 0.065801493550535,
     -0.050483285598390, -0.020829624043801, 0.023484907048699, 0.0025502184839072,
     -0.0075895011679282, 0.00098666268248160, 0.0014088432950973, -0.00048497391992821,
     -0.000082354503045389, 0.000066177183425553, -0.0000093792078137502},
};

// The stored table scaled by sqrt 2, the root taken in extended precision and each product
// rounded once to a double. Built on first use.
const std::array<TVector, MaxOrder>& Filters() {
  static const std::array<TVector, MaxOrder> Table = [] {
    std::array<TVector, MaxOrder> Result;
    const long double Root2 = std::sqrt(2.0L);
    for (int Order = 1; Order <= MaxOrder; ++Order) {
      TVector& H = Result[Order - 1];
      H.resize(2 * static_cast<std::size_t>(Order));
      for (std::size_t j = 0; j < H.size(); ++j)
        H[j] = static_cast<double>(static_cast<long double>(StoredFilters[Order - 1][j]) * Root2);
    }
    return Result;
  }();
  return Table;
}

// One analysis level: X filtered by H (approximation A) and by its high-pass mirror
// g[j] = (-1)^j * H[L-1-j] (detail D), keeping every second value. The series is padded to
// an even length with the mean of its last and first values and wrapped around at the end.
void DecomposeStep(const TVector& X, const TVector& H, TVector& A, TVector& D) {
  const std::size_t N = X.size();
  const std::size_t L = H.size();
  const std::size_t M = N % 2 == 0 ? N : N + 1;
  if (M < L) throw Exception(SSignalTooShort);
  TVector E(M + L - 2);
  std::copy(X.begin(), X.end(), E.begin());
  if (N % 2 != 0) E[N] = (X[N - 1] + X[0]) / 2;
  for (std::size_t k = 0; k + 2 < L; ++k) E[M + k] = X[k];
  TVector NewA(M / 2);
  TVector NewD(M / 2);
  for (std::size_t i = 0; i < M / 2; ++i) {
    double Ai = 0;
    double Di = 0;
    // Terms added pairwise in this order; the rounding of the results depends on it.
    for (std::size_t k = 0; k < L / 2; ++k) {
      Ai = E[2 * i + 2 * k] * H[2 * k] + Ai + E[2 * i + 2 * k + 1] * H[2 * k + 1];
      Di = E[2 * i + 2 * k] * H[L - 1 - 2 * k] + Di - E[2 * i + 2 * k + 1] * H[L - 2 - 2 * k];
    }
    NewA[i] = Ai;
    NewD[i] = Di;
  }
  A = std::move(NewA);
  D = std::move(NewD);
}

// Source padded with zeros to N values, with the last W of those N put in front as well:
// N + W values, periodic with period N. (Every level the transform produces has N > W; for
// a hand-made decomposition with N <= W the front wraps around as often as needed.)
TVector PeriodicExtend(const TVector& Source, std::size_t N, std::size_t W) {
  TVector Result(N + W);
  const std::size_t C = std::min(Source.size(), N);
  std::copy(Source.begin(), Source.begin() + static_cast<std::ptrdiff_t>(C),
            Result.begin() + static_cast<std::ptrdiff_t>(W));
  if (N > 0)
    for (std::size_t k = 0; k < W; ++k) Result[k] = Result[W + (k + N - W % N) % N];
  return Result;
}

// One synthesis level: the inverse of DecomposeStep for the approximation A and the detail
// D of an input of 2n values (2n - 1 when Odd).
TVector ReconstructStep(const TVector& H, const TVector& A, const TVector& D, bool Odd) {
  const std::size_t L = H.size();
  const std::size_t N = std::max(A.size(), D.size());
  const std::size_t W = L / 2 - 1;
  const TVector TA = PeriodicExtend(A, N, W);
  const TVector TD = PeriodicExtend(D, N, W);
  TVector R(2 * N);
  for (std::size_t i = 0; i < N; ++i) {
    double Even = 0;
    double OddValue = 0;
    for (std::size_t k = 0; k <= W; ++k) {
      Even = TA[i + k] * H[L - 2 - 2 * k] + Even + TD[i + k] * H[2 * k + 1];
      OddValue = TA[i + k] * H[L - 1 - 2 * k] + OddValue - TD[i + k] * H[2 * k];
    }
    R[2 * i] = Even;
    R[2 * i + 1] = OddValue;
  }
  if (Odd && !R.empty()) R.pop_back();
  return R;
}

}  // namespace

const TVector& DaubechiesFilter(int Order) {
  if (Order < 1 || Order > MaxOrder) throw Exception(SBadWaveletOrder);
  return Filters()[static_cast<std::size_t>(Order - 1)];
}

void WaveletDecompose(const TVector& Signal, int Order, int Levels, TDecomposition& D) {
  const TVector& H = DaubechiesFilter(Order);
  D.Order = static_cast<int>(H.size() / 2);
  D.SignalLength = static_cast<int>(Signal.size());
  D.Approximation = Signal;
  D.Details.assign(static_cast<std::size_t>(std::max(Levels, 0)), TVector());
  // DecomposeStep reads its input whole before it replaces the approximation.
  for (TVector& Detail : D.Details) DecomposeStep(D.Approximation, H, D.Approximation, Detail);
}

TVector WaveletReconstruct(const TDecomposition& D) {
  const TVector& H = DaubechiesFilter(D.Order);
  TVector Series = D.Approximation;
  for (std::size_t i = D.Details.size(); i-- > 0;) {
    const long long InputLength =
        i > 0 ? static_cast<long long>(D.Details[i - 1].size()) : static_cast<long long>(D.SignalLength);
    Series = ReconstructStep(H, Series, D.Details[i], InputLength % 2 != 0);
  }
  if (static_cast<long long>(Series.size()) != static_cast<long long>(D.SignalLength))
    throw Exception(SReconstructedLength);
  return Series;
}

TVector WaveletSmooth(TDecomposition& D) {
  for (TVector& Detail : D.Details) std::fill(Detail.begin(), Detail.end(), 0.0);
  return WaveletReconstruct(D);
}

}  // namespace qv
