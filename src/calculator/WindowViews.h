// Named views of a calculator window for the code around it (the command line, the window's
// backtest): its two series and its parameters by what they mean, so that only the window and
// its view know which numbered control holds what.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calculator/SignalBatch.h"

namespace qv {

class TfrmNeuralNetExtend;
class TPriceList;
class TEditState;
class TProgressBarState;

/// One of a window's two series.
enum class TWindowSeries { ShortTerm, LongTerm };

inline constexpr int SeriesFieldCount = 10;  // price fields of a series

/// Price field Position of a series, 1 the oldest to 10 the newest.
TEditState& PriceField(TfrmNeuralNetExtend& Form, TWindowSeries Series, int Position);
const TEditState& PriceField(const TfrmNeuralNetExtend& Form, TWindowSeries Series, int Position);
/// The texts of a series' ten price fields, oldest first.
std::vector<std::string> PriceTexts(const TfrmNeuralNetExtend& Form, TWindowSeries Series);
/// Types Texts into a series' price fields from the oldest on; fields after them keep theirs.
void TypePrices(TfrmNeuralNetExtend& Form, TWindowSeries Series, const std::vector<std::string>& Texts);

/// What a series shows after the window's last Calculate.
struct TSeriesResult {
  bool NoData = false;  // a price field of the series was empty
  int Kind = 0;         // SignalKind
  float Buy = 0, Sell = 0;
  std::string Probability, Predicted, StopLoss, TakeProfit;  // the window's texts
  TConsensus Consensus;  // Runs 0 for a signal of one training
};
TSeriesResult SeriesResult(const TfrmNeuralNetExtend& Form, TWindowSeries Series);

/// Parameters a caller chooses before Calculate, as a user would in the window; an unset one
/// stays as the window has it.
struct TWindowChoices {
  std::optional<int> TimeFrame = std::nullopt;  // TimeFrameIndex
  std::optional<int> Decimals = std::nullopt;   // 1 to 5
  std::optional<std::string> StopLoss = std::nullopt, TakeProfit = std::nullopt;  // pips, as typed
  std::optional<bool> Smooth = std::nullopt;    // smoothing of both series before teaching
};
void Choose(TfrmNeuralNetExtend& Form, const TWindowChoices& Choices);

/// True when the long-term series comes from the loaded price list ("From File").
bool LongTermFromFile(const TfrmNeuralNetExtend& Form);
/// The loaded price list, oldest first, and the high, low and open of each of its prices
/// where the export had them (empty otherwise).
const TPriceList& LoadedPrices(const TfrmNeuralNetExtend& Form);
struct TLoadedRanges {
  const std::vector<double>& High;
  const std::vector<double>& Low;
  const std::vector<double>& Open;
};
TLoadedRanges LoadedRanges(const TfrmNeuralNetExtend& Form);

/// The stop loss and take profit in pips as the window's fields hold them, read as Calculate
/// reads them: a field that holds no whole number raises the conversion error.
int StopLossPips(const TfrmNeuralNetExtend& Form);
int TakeProfitPips(const TfrmNeuralNetExtend& Form);

/// The progress of the network being taught: its position runs from 0 to its maximum for each
/// network, the short-term one first.
TProgressBarState& TeachingProgress(TfrmNeuralNetExtend& Form);

}  // namespace qv
