#include "backtest/Verdict.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "rtl/SysUtils.h"

namespace qv {

namespace {

// The most trials whose probabilities are summed as they stand (2^-1000 is still a double).
constexpr int LinearTrials = 1000;

// log(exp(A) + exp(B)) without leaving the range of a double.
double LogAddExp(double A, double B) {
  const double High = std::max(A, B), Low = std::min(A, B);
  return High + std::log1p(std::exp(Low - High));
}

std::string Percent(double Rate) { return FormatFixed(100 * Rate, 0, 1) + "%"; }

bool Significant(std::optional<double> P) { return P && *P < SignificanceLevel; }

// A baseline beside the signal: its name and the paired figures.
struct TBeside {
  const char* Name;
  const TPairedStats* Paired;
};

// "the last move on the same bars (p = 0.41)", or for several "the last move (p = 0.41) and
// always Buy (p = 0.62) on the same bars".
std::string Baselines(const std::vector<TBeside>& Of) {
  std::string Text;
  for (std::size_t i = 0; i < Of.size(); ++i) {
    if (i > 0) Text += i + 1 == Of.size() ? " and " : ", ";
    Text += Of[i].Name;
    if (Of.size() > 1) Text += " (" + PValueText(*Of[i].Paired->PValue()) + ")";
  }
  Text += " on the same bars";
  if (Of.size() == 1) Text += " (" + PValueText(*Of[0].Paired->PValue()) + ")";
  return Text;
}

std::string Names(const std::vector<TBeside>& Of) {
  std::string Text;
  for (std::size_t i = 0; i < Of.size(); ++i) Text += (i == 0 ? "" : " or ") + std::string(Of[i].Name);
  return Text;
}

}  // namespace

double BinomialPValue(int Successes, int Trials) {
  if (Trials <= 0) return 1;
  const int Tail = std::min(Successes, Trials - Successes);
  // Half right, or as near as an odd count allows: the smaller tail holds half of everything,
  // and nothing is less likely under a coin.
  if (2 * Tail + 1 >= Trials) return 1;
  // P(X <= Tail) for X ~ Binomial(Trials, 1/2), term by term: C(n, i + 1) = C(n, i) (n - i) / (i + 1).
  // Up to a thousand trials 2^-n is a double and the sum is nearly exact; beyond, it is summed in logs.
  double Sum = 0;
  if (Trials <= LinearTrials) {
    double Term = std::ldexp(1.0, -Trials);
    Sum = Term;
    for (int i = 0; i < Tail; ++i) Sum += Term *= static_cast<double>(Trials - i) / (i + 1);
  } else {
    double LogTerm = -Trials * std::numbers::ln2;
    double LogSum = LogTerm;
    for (int i = 0; i < Tail; ++i) {
      LogTerm += std::log(static_cast<double>(Trials - i)) - std::log(static_cast<double>(i + 1));
      LogSum = LogAddExp(LogSum, LogTerm);
    }
    Sum = std::exp(LogSum);
  }
  // The distribution is symmetric: the other tail is as likely.
  return std::min(1.0, 2 * Sum);
}

double McNemarPValue(int OnlyFirst, int OnlySecond) {
  // Under no difference each discordant pair goes either way with probability one half.
  return BinomialPValue(OnlyFirst, OnlyFirst + OnlySecond);
}

void TPairedStats::Add(TDirection Signal, TDirection Baseline) {
  const auto Scored = [](TDirection D) { return D == TDirection::Hit || D == TDirection::Miss; };
  if (!Scored(Signal) || !Scored(Baseline)) return;
  ++Bars;
  const bool SignalRight = Signal == TDirection::Hit, BaselineRight = Baseline == TDirection::Hit;
  SignalHits += SignalRight;
  BaselineHits += BaselineRight;
  OnlySignal += SignalRight && !BaselineRight;
  OnlyBaseline += BaselineRight && !SignalRight;
}

std::optional<double> TPairedStats::PValue() const {
  if (Bars == 0) return std::nullopt;
  return McNemarPValue(OnlySignal, OnlyBaseline);
}

std::string PValueNumber(double P) { return P < 0.001 ? "< 0.001" : FormatFixed(P, 0, P < 0.1 ? 3 : 2); }

std::string PValueText(double P) { return P < 0.001 ? "p < 0.001" : "p = " + PValueNumber(P); }

TVerdict VerdictOf(const TStrategyStats& Signal, const TPairedStats& VsLastMove, const TPairedStats& VsAlwaysBuy) {
  TVerdict V;
  V.VsLastMove = VsLastMove;
  V.VsAlwaysBuy = VsAlwaysBuy;
  if (Signal.Directions == 0) {
    V.Sentence = "Nothing to judge: no Buy or Sell was followed by a close that moved.";
    V.Words = "nothing to judge";
    return V;
  }
  V.PValueVsChance = BinomialPValue(Signal.Hits, Signal.Directions);
  const double Rate = static_cast<double>(Signal.Hits) / Signal.Directions;
  const std::string Right = "right " + Percent(Rate) + " of " + std::to_string(Signal.Directions) + " (50%: " +
                            PValueText(*V.PValueVsChance) + ")";

  // Each baseline the signal shared bars with: worse, better, or not told apart.
  std::vector<TBeside> Worse, Better, Alike;
  for (const TBeside B : {TBeside{"the last move", &V.VsLastMove}, TBeside{"always Buy", &V.VsAlwaysBuy}}) {
    if (B.Paired->Bars == 0) continue;
    if (!Significant(B.Paired->PValue())) Alike.push_back(B);
    else if (B.Paired->SignalHits < B.Paired->BaselineHits) Worse.push_back(B);
    else Better.push_back(B);
  }
  std::string Beside;
  if (!Better.empty()) Beside += ", better than " + Baselines(Better);
  if (!Alike.empty()) Beside += ", as often as " + Baselines(Alike);

  const bool Chance = Significant(V.PValueVsChance);
  if (!Worse.empty()) {
    V.Kind = TVerdictKind::WorseThanBaseline;
    V.Sentence = "Worse than " + Baselines(Worse) + "; " + Right + Beside + ".";
    V.Words = "worse than " + Names(Worse);
  } else if (Chance && Rate > 0.5 && Alike.empty()) {
    V.Kind = TVerdictKind::Edge;
    V.Sentence = "An edge: " + Right + Beside + ".";
    V.Words = "edge shown";
  } else if (Chance && Rate > 0.5) {
    V.Kind = TVerdictKind::BeatsChance;
    V.Sentence = "Beats chance, not " + Names(Alike) + ": " + Right + Beside + ".";
    V.Words = "beats chance, not " + (Alike.size() > 1 ? std::string("the baselines") : Names(Alike));
  } else if (Chance) {
    V.Kind = TVerdictKind::WorseThanChance;
    V.Sentence = "Worse than chance: " + Right + Beside + ".";
    V.Words = "worse than chance";
  } else {
    V.Kind = TVerdictKind::NoEdge;
    V.Sentence = "No evidence of an edge: " + Right + Beside + ".";
    V.Words = "no edge shown";
  }
  return V;
}

}  // namespace qv
