// The signals of many bars of price histories taught together on the batch teacher: each bar's
// two series as Calculate takes them after the Load command has read the history up to that
// bar, and the consensus of its trainings. The backtest and the record of a signal share it.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

#include "backtest/Backtest.h"

namespace qv {

/// The signal settings of a backtest's levels and decimals.
TSignalSettings SignalSettingsOf(const TBacktestSettings& Settings);

/// A bar to teach: both series' inputs and where its trainings draw from. Training k of both
/// series draws from MixSeed(Seed, Key, k), the long term after the short term's reseeds.
struct TBarTask {
  TSeriesInput Short, Long;
  std::uint64_t Seed = 0;
  std::uint64_t Key = 0;
  int Bar = 0;  // counted from 1, for the error of a failed training
};

/// Fills Task with the inputs of bar T (from 0) of History, whose levels and decimals are Signal.
void SetBarInputs(const THistory& History, int T, const TSignalSettings& Signal, TBarTask& Task);

/// The signals of a bar, or the error of a training of it ("Bar %d, short term: ...").
struct TBarSignals {
  TBarSignal Short, Long;
  std::exception_ptr Error;
};

/// Teaches Count bars, Runs trainings per signal, a slice of bars at a time so that their inputs
/// stay small: Fill(i, Task) sets bar i's task. Returns one result per bar, in order, or
/// std::nullopt when Stop was requested. Batch's progress counts the epochs taught.
std::optional<std::vector<TBarSignals>> TeachBars(TTrainingBatch& Batch, std::size_t Count, int Runs,
                                                  const std::function<void(std::size_t, TBarTask&)>& Fill,
                                                  std::stop_token Stop);

}  // namespace qv
