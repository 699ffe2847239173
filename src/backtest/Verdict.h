// Whether a signal's hit rate shows an edge: an exact binomial test against a coin, exact
// McNemar tests against each baseline on the bars where both traded, and the result in plain
// words at the 5 % level.
#pragma once

#include <optional>
#include <string>

#include "backtest/Scoring.h"

namespace qv {

/// The level below which a p-value counts as evidence.
inline constexpr double SignificanceLevel = 0.05;

/// The two-sided p-value of an exact binomial test of Successes in Trials against a rate of
/// one half; 1 without a trial.
double BinomialPValue(int Successes, int Trials);

/// The two-sided p-value of an exact McNemar test of paired outcomes: OnlyFirst pairs where
/// only the first was right, OnlySecond where only the second was. 1 without a discordant pair.
double McNemarPValue(int OnlyFirst, int OnlySecond);

/// The signal beside a baseline on the bars where both traded and the next close moved.
struct TPairedStats {
  int Bars = 0;          // bars where both traded and the next close moved
  int SignalHits = 0;    // the signal's hits on those bars
  int BaselineHits = 0;  // the baseline's hits on those bars
  int OnlySignal = 0;    // bars where only the signal was right
  int OnlyBaseline = 0;  // bars where only the baseline was right
  /// Adds one bar on which both traded.
  void Add(TDirection Signal, TDirection Baseline);
  /// The McNemar p-value; none without a shared bar.
  std::optional<double> PValue() const;
};

/// What the numbers of a series say.
enum class TVerdictKind {
  Nothing,          // no Buy or Sell whose next close moved
  NoEdge,           // not told apart from a coin
  BeatsChance,      // better than a coin, but not better than every baseline
  Edge,             // better than a coin and than every baseline
  WorseThanChance,  // right less often than a coin
  WorseThanBaseline,  // right less often than a baseline on the same bars
};

/// The verdict on a series: its tests and what they say.
struct TVerdict {
  TVerdictKind Kind = TVerdictKind::Nothing;
  std::optional<double> PValueVsChance;  // none without a scored signal
  TPairedStats VsLastMove, VsAlwaysBuy;
  std::string Sentence;  // "No evidence of an edge: right 48.1% of 293 (50%: p = 0.55), ..."
  std::string Words;     // the verdict in a few words: "no edge shown", "worse than the last move"
};

/// The verdict on a signal with the figures Signal and its paired figures beside each baseline.
TVerdict VerdictOf(const TStrategyStats& Signal, const TPairedStats& VsLastMove, const TPairedStats& VsAlwaysBuy);

/// A p-value as the reports write it: "p = 0.55", "p = 0.023", "p < 0.001"; in a table cell
/// without the "p": "0.55", "0.023", "< 0.001".
std::string PValueText(double P);
std::string PValueNumber(double P);

}  // namespace qv
