// From prices to what a signal is computed from: the one path the window's Calculate, the
// backtest and the scan all take, so that the same prices and settings give the same inputs
// wherever they are computed.
#pragma once

#include <span>

#include "calculator/SignalBatch.h"

namespace qv {

/// Price fields of a series (Edit1 to Edit10, Edit11 to Edit20).
inline constexpr int SeriesFields = 10;
/// Fields whose prices a network predicts from: the four newest.
inline constexpr int PredictionInputs = 4;
/// The most prices of a loaded list the long-term series learns from.
inline constexpr int LongTermLimit = 50;

/// A series' input: Prices learnt and charted (oldest first, at least ten); the four newest of
/// Fields (the ten price fields of the series, oldest first) predicted from; the newest field
/// the price the levels count from.
TSeriesInput SeriesInputOf(TVector Prices, std::span<const double> Fields, const TSignalSettings& Settings,
                           const TSeriesRule& Rule);

/// Both series of a window and whether each has its data.
struct TSignalInputs {
  TSeriesInput Short, Long;
};

/// The two series of a loaded price list as a new window's Load command shows them and its
/// Calculate then takes them: the ten newest closes go to the short-term fields written with
/// the settings' decimals, and from there to the long-term ones; the long-term series learns
/// up to LongTermLimit newest closes as they stand. Closes: at least ten, oldest first.
TSignalInputs LoadedSignalInputs(std::span<const double> Closes, const TSignalSettings& Settings);

/// A close as the Load command writes it into a price field with Decimals decimals, read back
/// as Calculate reads it.
double FieldValue(double Close, int Decimals);

}  // namespace qv
