/*
 * Builds a backtest request from a calculator window: it refuses a window without a loaded price
 * list, then reads the levels, decimals and runs, and turns the loaded prices and their ranges
 * into a history.
 */
#include "backtest/WindowBacktest.h"

#include "backtest/History.h"
#include "calculator/NeuralNetExtend.h"
#include "calculator/WindowViews.h"
#include "files/PriceList.h"
#include "rtl/Exceptions.h"

namespace qv {

const char* const SNoHistory =
    "A backtest needs a loaded price history: load an export or a .SAV file with Load first.";

TBacktestRequest BacktestRequestOf(const TfrmNeuralNetExtend& Form) {
  // Typed prices are no history to walk through.
  if (LoadedPrices(Form).Count() == 0) throw Exception(SNoHistory);
  TBacktestRequest R;
  R.Settings.TakeProfit = TakeProfitPips(Form);
  R.Settings.StopLoss = StopLossPips(Form);
  R.Settings.Decimals = Form.Decimals;
  R.Settings.Runs = Form.TrainingsPerSignal;
  const TLoadedRanges Ranges = LoadedRanges(Form);
  R.History = HistoryOfPrices(LoadedPrices(Form).Items(), Ranges.High, Ranges.Low, Ranges.Open);
  // This must come after the history is built, since the range is resolved against its number of
  // bars.
  R.Settings = ResolveRange(R.Settings, static_cast<int>(R.History.Bars.size()));
  R.Title = Form.WindowTitle();
  return R;
}

}  // namespace qv
