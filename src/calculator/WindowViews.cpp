/*
 * Maps the calculator window's numbered edits, labels, combo boxes and result fields to named
 * series and settings, so callers read and write a window without its control names. Price fields
 * are addressed by series and a position from 1 to SeriesFieldCount. Each access goes through
 * FieldNumber, which throws on positions outside that range. The remaining functions read or set
 * single controls: combo indexes, pip edits, the loaded list and the progress bar.
 */
#include "calculator/WindowViews.h"

#include <string>

#include "calculator/NeuralNetExtend.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

namespace qv {

namespace {

// Edit1 to Edit10 hold the short-term prices, Edit11 to Edit20 the long-term ones.
int FieldNumber(TWindowSeries Series, int Position) {
  // Position 0, or any beyond SeriesFieldCount, throws with the position in the message.
  if (Position < 1 || Position > SeriesFieldCount)
    throw EStringListError("List index out of bounds (" + std::to_string(Position) + ")");
  // Long-term position 3 becomes SeriesFieldCount + 3, after all the short-term fields.
  return (Series == TWindowSeries::ShortTerm ? 0 : SeriesFieldCount) + Position;
}

}  // namespace

TEditState& PriceField(TfrmNeuralNetExtend& Form, TWindowSeries Series, int Position) {
  return Form.Edit(FieldNumber(Series, Position));
}

const TEditState& PriceField(const TfrmNeuralNetExtend& Form, TWindowSeries Series, int Position) {
  return Form.Edit(FieldNumber(Series, Position));
}

std::vector<std::string> PriceTexts(const TfrmNeuralNetExtend& Form, TWindowSeries Series) {
  std::vector<std::string> Texts;
  // Texts come back in position order, position 1 first.
  for (int Position = 1; Position <= SeriesFieldCount; ++Position) Texts.push_back(PriceField(Form, Series, Position).Text());
  return Texts;
}

void TypePrices(TfrmNeuralNetExtend& Form, TWindowSeries Series, const std::vector<std::string>& Texts) {
  // An excess text throws at its position after earlier fields are already set. Fewer texts leave
  // the remaining fields as they were.
  for (std::size_t i = 0; i < Texts.size(); ++i) PriceField(Form, Series, static_cast<int>(i) + 1).SetText(Texts[i]);
}

TSeriesResult SeriesResult(const TfrmNeuralNetExtend& Form, TWindowSeries Series) {
  // Members are listed in TSeriesResult's order. Short-term takes BuySell and Label1, long-term
  // BuySell_2 and Label2.
  if (Series == TWindowSeries::ShortTerm)
    return {Form.ShortTermNoData,
            Form.BuySell,
            Form.ShortTermBuy,
            Form.ShortTermSell,
            Form.Label1.Caption(),
            Form.PredictedPriceShortStaticText.Caption(),
            Form.StopLossShortStaticText.Caption(),
            Form.TakeProfitShortStaticText.Caption(),
            Form.ShortTermConsensus};
  return {Form.LongTermNoData,
          Form.BuySell_2,
          Form.LongTermBuy,
          Form.LongTermSell,
          Form.Label2.Caption(),
          Form.PredictedPriceLongStaticText.Caption(),
          Form.StopLossLongStaticText.Caption(),
          Form.TakeProfitLongStaticText.Caption(),
          Form.LongTermConsensus};
}

void Choose(TfrmNeuralNetExtend& Form, const TWindowChoices& Choices) {
  // Only choices that hold a value are applied; the other controls are left as they are.
  if (Choices.TimeFrame) Form.TimeFrameComboBox.SetItemIndex(*Choices.TimeFrame);
  // The combo's index 0 is one decimal, so Decimals 4 selects index 3.
  if (Choices.Decimals) Form.DecimalComboBox.SetItemIndex(*Choices.Decimals - 1);
  if (Choices.StopLoss) Form.StopLossEdit.SetText(*Choices.StopLoss);
  if (Choices.TakeProfit) Form.TakeProfitEdit.SetText(*Choices.TakeProfit);
  if (Choices.Smooth) Form.CheckBox1.SetChecked(*Choices.Smooth);
}

// Only index 1 means the long-term series comes from the file; any other index gives false.
bool LongTermFromFile(const TfrmNeuralNetExtend& Form) { return Form.ComboBox1.ItemIndex() == 1; }

const TPriceList& LoadedPrices(const TfrmNeuralNetExtend& Form) { return Form.Memo5; }

TLoadedRanges LoadedRanges(const TfrmNeuralNetExtend& Form) { return {Form.LoadedHigh, Form.LoadedLow, Form.LoadedOpen}; }

// Parsed from the edit's text on each call; no value is kept between calls.
int StopLossPips(const TfrmNeuralNetExtend& Form) { return StrToInt(Form.StopLossEdit.Text()); }

int TakeProfitPips(const TfrmNeuralNetExtend& Form) { return StrToInt(Form.TakeProfitEdit.Text()); }

TProgressBarState& TeachingProgress(TfrmNeuralNetExtend& Form) { return Form.ProgressBar1; }

}  // namespace qv
