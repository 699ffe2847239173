/*
 * Builds the short-term and long-term inputs a signal is computed from, out of a price list and
 * the settings. LoadedSignalInputs rounds the ten newest closes through the price-field text
 * format. It then hands the rounded fields and each series' prices to SeriesInputOf. SeriesInputOf
 * copies the four newest fields as prediction inputs and takes the newest field as Last.
 */
#include "calculator/SignalInputs.h"

#include <algorithm>
#include <array>

#include "rtl/SysUtils.h"

namespace qv {

TSeriesInput SeriesInputOf(TVector Prices, std::span<const double> Fields, const TSignalSettings& Settings,
                           const TSeriesRule& Rule) {
  TSeriesInput Input;
  Input.Prices = std::move(Prices);
  // span::last requires Fields to hold at least PredictionInputs (4) values.
  const std::span<const double> Newest = Fields.last(PredictionInputs);
  std::copy(Newest.begin(), Newest.end(), Input.Newest.begin());
  Input.Last = Fields.back();
  Input.Settings = Settings;
  Input.Rule = &Rule;
  return Input;
}

// Write-then-parse round trip: with Decimals 2, a close of 1.23456 reads back as 1.23, just as a
// typed field would.
double FieldValue(double Close, int Decimals) { return StrToFloat(PriceText(Close, Decimals)); }

TSignalInputs LoadedSignalInputs(std::span<const double> Closes, const TSignalSettings& Settings) {
  std::array<double, SeriesFields> Fields{};
  const std::span<const double> Newest = Closes.last(SeriesFields);
  std::transform(Newest.begin(), Newest.end(), Fields.begin(),
                 [&](double Close) { return FieldValue(Close, Settings.Decimals); });
  // At most LongTermLimit (50) unrounded closes: a list of 30 gives all 30, a list of 80 its
  // newest 50.
  const std::span<const double> Long = Closes.last(std::min<std::size_t>(Closes.size(), LongTermLimit));
  TSignalInputs Inputs;
  Inputs.Short = SeriesInputOf(TVector(Fields.begin(), Fields.end()), Fields, Settings, ShortTermRule);
  // Both series get the same rounded Fields, so their prediction inputs and Last agree; only their
  // prices and rule differ.
  Inputs.Long = SeriesInputOf(TVector(Long.begin(), Long.end()), Fields, Settings, LongTermRule);
  return Inputs;
}

}  // namespace qv
