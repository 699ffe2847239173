// The window's Save command and the save question on closing: the window's state as a
// signal data record.
#include <algorithm>
#include <optional>

#include "calculator/NeuralNetExtend.h"
#include "files/SignalFile.h"
#include "rtl/IniFiles.h"
#include "rtl/TextFiles.h"

namespace qv {

namespace {

const char* const SSaveRequired = "Please input or load the data before saving file";
const char* const SSaveCaption = "Save information";
const char* const SSaveQuestion = "Do you want yo save data?";
const char* const SInformation = "Information";

bool AnyEmpty(const TfrmNeuralNetExtend& Form, int First, int Last) {
  for (int i = First; i <= Last; ++i)
    if (Form.Edit(i).Text().empty()) return true;
  return false;
}

// The long-term chart slots of a window whose loaded list has not been calculated since it was
// loaded: the list's newest prices as the chart a calculation of them would draw, with the
// newest price standing in the prediction's slot, so that the file reopens with the same list
// (a chart of zeros would lose it). Nullopt when the window has no such list, or when one of
// those prices is no number (the chart is then written as it stands).
std::optional<std::vector<double>> UncalculatedListChart(const TfrmNeuralNetExtend& Form) {
  const int n = Form.Memo5.Count();
  if (!Form.NotCalculated || Form.ComboBox1.ItemIndex() != 1 || n < SeriesFields) return std::nullopt;
  std::vector<double> Chart;
  for (int i = n - std::min(n, LongTermLimit); i < n; ++i) {
    double Value = 0;
    if (!TryFieldPrice(Form.Memo5[i], Value) || !IsUsablePrice(Value) || Value == 0) return std::nullopt;
    Chart.push_back(Value);
  }
  Chart.push_back(Chart.back());
  return Chart;
}

TSignalRecord RecordOf(const TfrmNeuralNetExtend& Form) {
  TSignalRecord R;
  for (int i = 0; i < 10; ++i) {
    R.ShortTermPrices[static_cast<std::size_t>(i)] = Form.Edit(1 + i).Text();
    R.LongTermPrices[static_cast<std::size_t>(i)] = Form.Edit(11 + i).Text();
  }
  R.ShortTermAdd = Form.ShortTermAddEdit.Text();
  R.LongTermAdd = Form.LongTermAddEdit.Text();
  R.SumSignal = Form.SumSignal;
  R.SumSignal_2 = UncalculatedListChart(Form).value_or(Form.SumSignal_2);
  R.TimeFrame = Form.TimeFrameComboBox.ItemIndex();
  R.Market = Form.MarketComboBox.ItemIndex();
  R.Currency = Form.CurrencyComboBox.ItemIndex();
  R.BuySell = Form.BuySell;
  R.BuySell_2 = Form.BuySell_2;
  R.StopLossShort = Form.StopLossShortStaticText.Caption();
  R.TakeProfitShort = Form.TakeProfitShortStaticText.Caption();
  R.PredictedPriceShort = Form.PredictedPriceShortStaticText.Caption();
  R.StopLossLong = Form.StopLossLongStaticText.Caption();
  R.TakeProfitLong = Form.TakeProfitLongStaticText.Caption();
  R.PredictedPriceLong = Form.PredictedPriceLongStaticText.Caption();
  R.ShortTermProbability = Form.Label1.Caption();
  R.LongTermProbability = Form.Label2.Caption();
  R.ShortTermNoData = Form.ShortTermNoData;
  R.LongTermNoData = Form.LongTermNoData;
  R.NotCalculated = Form.NotCalculated;
  R.Instrument = Form.Instrument;
  return R;
}

}  // namespace

TCommandOutcome TfrmNeuralNetExtend::SaveButtonClick() {
  if (Calculating()) return TCommandOutcome::Refused;
  if (AnyEmpty(*this, 1, 10) && AnyEmpty(*this, 11, 20)) {
    Services().MessageBox(SSaveRequired, SSaveCaption, TMsgDlgType::Information, TMsgDlgButtons::OK);
    return TCommandOutcome::Refused;
  }
  if (!Services().ExecuteSaveDialog(SaveDialog1)) return TCommandOutcome::Cancelled;
  // Refused before anything changes: a name without a file part (a folder), and the export
  // the prices were loaded from, which saving would turn into an INI file.
  const std::string& FileName = SaveDialog1.FileName;
  if (ExtractFileName(FileName).empty() || (!FLoadedExport.empty() && SameFile(FileName, FLoadedExport)))
    RaiseUnableToWrite(FileName);
  SetCaption("Calculate - " + ExtractFileName(FileName));
  // The no-data flags say what the fields hold now.
  ShortTermNoData = AnyEmpty(*this, 1, 10);
  LongTermNoData = AnyEmpty(*this, 11, 20);
  WriteSignalFile(FileName, RecordOf(*this));
  return TCommandOutcome::Done;
}

bool TfrmNeuralNetExtend::FormClose() {
  if (Calculating()) return false;
  if (NotCalculated) return true;
  switch (Services().MessageBox(SSaveQuestion, SInformation, TMsgDlgType::Information, TMsgDlgButtons::YesNoCancel)) {
    case TModalResult::Cancel: return false;  // the window stays, and so does the program on Exit
    case TModalResult::Yes: SaveButtonClick(); break;
    default: break;
  }
  return true;
}

}  // namespace qv
