// Paired figures of a signal against a baseline, built from the counts a test names.
#pragma once

#include "backtest/Verdict.h"

namespace qv::test {

/// Bars shared with a baseline, SignalHits of them right for the signal, OnlySignal and
/// OnlyBaseline of them right for one side alone.
inline TPairedStats PairedOf(int Bars, int SignalHits, int OnlySignal, int OnlyBaseline) {
  TPairedStats P;
  P.Bars = Bars;
  P.SignalHits = SignalHits;
  P.BaselineHits = SignalHits - OnlySignal + OnlyBaseline;
  P.OnlySignal = OnlySignal;
  P.OnlyBaseline = OnlyBaseline;
  return P;
}

}  // namespace qv::test
