// The window's Load command: the price-source choice, the import of a price export and the
// restore of a signal data file.
#include <algorithm>
#include <array>
#include <utility>

#include "calculator/NeuralNetExtend.h"
#include "files/PriceExports.h"
#include "files/SignalFile.h"

namespace qv {

namespace {

const char* const SUnsupported = "Unsupported file format!";
const char* const SInformation = "Information";

void SetChoice(TComboBoxState& Choice, int Index) {
  // An index outside the list leaves the choice as it is.
  if (Index >= 0 && Index < static_cast<int>(Choice.Items().size())) Choice.SetItemIndex(Index);
}

}  // namespace

double LoadedPrice(const std::string& Text, int Line, int Count, const std::string& FileName) {
  try {
    return StrToFloat(Text);
  } catch (const EConvertError& E) {
    const std::string File = ExtractFileName(FileName);
    throw EConvertError(E.Message() + (Line < 0 ? " (" + File + " holds " + IntToStr(Count) + " prices, fewer than ten)"
                                                : " (price " + IntToStr(Line + 1) + " of the " + IntToStr(Count) +
                                                      " in " + File + ")"));
  }
}

std::vector<std::string> LoadedPriceList(const TSignalRecord& R) {
  // The prices the long-term chart was drawn from, never its prediction or the padding after
  // a shorter series. A file saved before any calculation holds no chart: its long-term
  // prices are the ones to learn.
  std::vector<std::string> Prices;
  if (const std::size_t Length = ChartSeriesLength(R.SumSignal_2); Length > 0) {
    for (std::size_t i = 0; i + 1 < Length; ++i) Prices.push_back(FloatToStrExact(R.SumSignal_2[i]));
  } else if (std::none_of(R.LongTermPrices.begin(), R.LongTermPrices.end(),
                          [](const std::string& P) { return P.empty(); })) {
    Prices.assign(R.LongTermPrices.begin(), R.LongTermPrices.end());
  }
  return Prices;
}

void TfrmNeuralNetExtend::ShowSignalRecord(const TSignalRecord& R) {
  for (int i = 0; i < 10; ++i) Edit(1 + i).SetText(R.ShortTermPrices[static_cast<std::size_t>(i)]);
  ShortTermAddEdit.SetText(R.ShortTermAdd);
  for (int i = 0; i < 10; ++i) Edit(11 + i).SetText(R.LongTermPrices[static_cast<std::size_t>(i)]);
  LongTermAddEdit.SetText(R.LongTermAdd);

  SumSignal = R.SumSignal;
  if (const std::size_t Length = ChartSeriesLength(R.SumSignal_2); Length > 0)
    SumSignal_2.assign(R.SumSignal_2.begin(), R.SumSignal_2.begin() + static_cast<std::ptrdiff_t>(Length));
  else
    SumSignal_2 = R.SumSignal_2;
  Memo5.SetStrings(LoadedPriceList(R));
  LoadedHigh.clear();
  LoadedLow.clear();
  LoadedOpen.clear();

  SetChoice(TimeFrameComboBox, R.TimeFrame);
  SetChoice(MarketComboBox, R.Market);
  SetChoice(CurrencyComboBox, R.Currency);
  BuySell = R.BuySell;
  BuySell_2 = R.BuySell_2;
  StopLossShortStaticText.SetCaption(R.StopLossShort);
  TakeProfitShortStaticText.SetCaption(R.TakeProfitShort);
  PredictedPriceShortStaticText.SetCaption(R.PredictedPriceShort);
  StopLossLongStaticText.SetCaption(R.StopLossLong);
  TakeProfitLongStaticText.SetCaption(R.TakeProfitLong);
  PredictedPriceLongStaticText.SetCaption(R.PredictedPriceLong);
  Label1.SetCaption(R.ShortTermProbability);
  Label2.SetCaption(R.LongTermProbability);
  ShortTermNoData = R.ShortTermNoData;
  LongTermNoData = R.LongTermNoData;
  NotCalculated = R.NotCalculated;
  ChartsChanged.Emit();
}

void TfrmNeuralNetExtend::RestoreResultDisplay() {
  if (NotCalculated) return;
  for (TControlState* Control : {static_cast<TControlState*>(&PaintBox1), static_cast<TControlState*>(&Image30),
                                 static_cast<TControlState*>(&Image4), static_cast<TControlState*>(&Image20)})
    Control->SetVisible(!ShortTermNoData);
  for (TControlState* Control : {static_cast<TControlState*>(&PaintBox2), static_cast<TControlState*>(&Image31),
                                 static_cast<TControlState*>(&Image5), static_cast<TControlState*>(&Image21)})
    Control->SetVisible(!LongTermNoData);
  SetClientSizeToBackground();
  ShowSignal(BuySell, Image4, Image7, Image20);
  ShowSignal(BuySell_2, Image5, Image8, Image21);
  ChartsChanged.Emit();
}

TCommandOutcome TfrmNeuralNetExtend::LoadButtonClick() { return LoadCommand(std::nullopt); }

TCommandOutcome TfrmNeuralNetExtend::LoadFromFile(const std::string& FileName) { return LoadCommand(FileName); }

TCommandOutcome TfrmNeuralNetExtend::LoadCommand(const std::optional<std::string>& FileName) {
  if (Calculating()) return TCommandOutcome::Refused;
  // "From File" is chosen without its change reaction, which would load the file before this
  // command could see how the load went; the reaction's work then runs here.
  if (ComboBox1.ItemIndex() != 1) {
    TNotifyEvent Reaction = std::exchange(ComboBox1.OnChange, nullptr);
    ComboBox1.SetItemIndex(1);
    ComboBox1.OnChange = std::move(Reaction);
  }
  ApplySource();
  return LoadPriceFile(FileName);
}

TCommandOutcome TfrmNeuralNetExtend::ComboBox1PropertiesChange() {
  // A running calculation reads the source and the long-term fields: the choice stays.
  if (Calculating()) {
    ComboBox1.SetItemIndex(FSourceIndex);
    return TCommandOutcome::Refused;
  }
  ApplySource();
  return ComboBox1.ItemIndex() == 1 ? LoadPriceFile() : TCommandOutcome::Done;
}

void TfrmNeuralNetExtend::ApplySource() {
  FSourceIndex = ComboBox1.ItemIndex();
  const bool Manual = ComboBox1.ItemIndex() == 0;
  for (int i = 11; i <= 20; ++i) Edit(i).SetEnabled(Manual);
  LongTermAddEdit.SetEnabled(Manual);
}

TCommandOutcome TfrmNeuralNetExtend::LoadPriceFile(const std::optional<std::string>& Chosen) {
  if (Calculating()) return TCommandOutcome::Refused;
  SetCaption("Calculate");
  if (Chosen) {
    OpenDialog1.FileName = *Chosen;  // as if chosen in the dialog, which then offers it again
  } else if (!Services().ExecuteOpenDialog(OpenDialog1)) {
    ComboBox1.SetItemIndex(0);  // back to "Manual", which enables the long-term fields
    return TCommandOutcome::Cancelled;
  }
  const std::string FileName = OpenDialog1.FileName;
  SetCaption(Caption() + " - " + ExtractFileName(FileName));
  Memo5.Clear();
  LoadedHigh.clear();
  LoadedLow.clear();
  LoadedOpen.clear();
  const std::string Extension = UpperCase(ExtractFileExt(FileName));
  const bool Export = Extension == ".CSV" || Extension == ".XML" || Extension == ".TXT";
  FLoadedExport = Export ? FileName : std::string();
  if (Extension == ".CSV") {
    ReadCsvPrices(FileName, Memo5);
  } else if (Extension == ".XML") {
    ReadXmlPrices(FileName, Memo5);
  } else if (Extension == ".TXT") {
    ReadTxtPrices(FileName, Memo5);
  } else if (Extension == ".SAV") {
    ShowSignalRecord(ReadSignalFile(FileName));
    RestoreResultDisplay();
    return TCommandOutcome::Done;
  } else {
    Services().MessageBox(SUnsupported, SInformation, TMsgDlgType::Information, TMsgDlgButtons::OK);
    return TCommandOutcome::Refused;
  }
  // The ten newest prices go to the short-term fields, written with the window's decimals;
  // a line that does not exist reads as an empty text.
  // Every price is read before any field changes, so a bad one leaves the fields as they were.
  const int n = Memo5.Count();
  std::array<double, 10> Prices{};
  for (int k = 1; k <= 10; ++k) {
    const int Line = n - 10 + k - 1;
    const std::string Text = Line >= 0 && Line < n ? Memo5[Line] : std::string();
    Prices[static_cast<std::size_t>(k - 1)] = LoadedPrice(Text, Line, n, FileName);
  }
  for (int k = 1; k <= 10; ++k) Edit(k).SetText(qv::PriceText(Prices[static_cast<std::size_t>(k - 1)], Decimals));
  for (int i = 1; i <= 10; ++i) Edit(10 + i).SetText(Edit(i).Text());
  KeepLoadedRanges(FileName);
  return TCommandOutcome::Done;
}

void TfrmNeuralNetExtend::KeepLoadedRanges(const std::string& FileName) {
  // The prices are loaded; the high, low and open of their bars are only for a backtest,
  // which checks its levels on the closes when they cannot be read.
  try {
    TPriceHistory History = ReadPriceHistory(FileName);
    if (!History.HasRange() || History.Close.size() != static_cast<std::size_t>(Memo5.Count())) return;
    LoadedHigh = std::move(History.High);
    LoadedLow = std::move(History.Low);
    LoadedOpen = std::move(History.Open);
  } catch (const Exception&) {
  }
}

}  // namespace qv
