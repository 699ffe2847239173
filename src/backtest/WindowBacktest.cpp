#include "backtest/WindowBacktest.h"

#include "backtest/History.h"
#include "calculator/NeuralNetExtend.h"
#include "calculator/WindowViews.h"

namespace qv {

TBacktestRequest BacktestRequestOf(const TfrmNeuralNetExtend& Form) {
  TBacktestRequest R;
  R.Settings.TakeProfit = TakeProfitPips(Form);
  R.Settings.StopLoss = StopLossPips(Form);
  R.Settings.Decimals = Form.Decimals;
  R.Settings.Runs = Form.TrainingsPerSignal;
  const TLoadedRanges Ranges = LoadedRanges(Form);
  R.History = HistoryOfPrices(LoadedPrices(Form).Items(), Ranges.High, Ranges.Low, Ranges.Open);
  R.Settings = ResolveRange(R.Settings, static_cast<int>(R.History.Bars.size()));
  R.Title = Form.WindowTitle();
  return R;
}

}  // namespace qv
