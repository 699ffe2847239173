#include "backtest/WindowBacktest.h"

#include "backtest/History.h"
#include "calculator/NeuralNetExtend.h"

namespace qv {

TBacktestRequest BacktestRequestOf(const TfrmNeuralNetExtend& Form) {
  TBacktestRequest R;
  R.Settings.TakeProfit = StrToInt(Form.TakeProfitEdit.Text());
  R.Settings.StopLoss = StrToInt(Form.StopLossEdit.Text());
  R.Settings.Decimals = Form.Decimals;
  R.Settings.Runs = Form.TrainingsPerSignal;
  R.History = HistoryOfPrices(Form.Memo5.Items(), Form.LoadedHigh, Form.LoadedLow, Form.LoadedOpen);
  R.Settings = ResolveRange(R.Settings, static_cast<int>(R.History.Bars.size()));
  R.Title = Form.WindowTitle();
  return R;
}

}  // namespace qv
