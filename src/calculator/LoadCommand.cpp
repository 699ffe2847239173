// The window's Load command: the price-source choice, the import of a price export and the
// restore of a signal data file.
#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <utility>

#include "calculator/NeuralNetExtend.h"
#include "files/ExportFormats.h"
#include "files/Instrument.h"
#include "files/SignalFile.h"

namespace qv {

namespace {

const char* const SInformation = "Information";
const char* const SUnusablePrice = "'%s' is not a usable price: a price must lie between -1000000000 and 1000000000";

// The high, low and open of the bars of an export as its bar reader reads them, and how many
// bars it read.
struct TLoadedRanges {
  std::vector<double> High, Low, Open;
  int Bars = 0;
  void Take(const TBarRead& Bar) {
    ++Bars;
    if (!Bar.Range) return;
    High.push_back(Bar.High);
    Low.push_back(Bar.Low);
    if (Bar.Opens) Open.push_back(Bar.Open);
  }
};

void SetChoice(TComboBoxState& Choice, int Index) {
  // An index outside the list leaves the choice as it is.
  if (Index >= 0 && Index < static_cast<int>(Choice.Items().size())) Choice.SetItemIndex(Index);
}

}  // namespace

double LoadedPrice(const std::string& Text, int Line, int Count, const std::string& FileName) {
  const std::string File = ExtractFileName(FileName);
  const std::string Where =
      Line < 0 ? " (" + File + " holds " + IntToStr(Count) + (Count == 1 ? " price" : " prices") + ", fewer than ten)"
               : " (price " + IntToStr(Line + 1) + " of the " + IntToStr(Count) + " in " + File + ")";
  double Value = 0;
  try {
    Value = StrToFloat(Text);
  } catch (const EConvertError& E) {
    throw EConvertError(E.Message() + Where);
  }
  if (!IsUsablePrice(Value)) throw EConvertError(FormatMessage(SUnusablePrice, {Text}) + Where);
  return Value;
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
  TimeFrameComboBoxChange();  // the settings of the record's instrument on its time frame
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

namespace {

// Chooses an item of the source choice without its change reaction.
void ChooseSilently(TComboBoxState& Choice, int Index) {
  if (Choice.ItemIndex() == Index) return;
  TNotifyEvent Reaction = std::exchange(Choice.OnChange, nullptr);
  Choice.SetItemIndex(Index);
  Choice.OnChange = std::move(Reaction);
}

}  // namespace

TCommandOutcome TfrmNeuralNetExtend::LoadCommand(const std::optional<std::string>& FileName) {
  if (Calculating()) return TCommandOutcome::Refused;
  // "From File" is chosen without its change reaction, which would load the file before this
  // command could see how the load went; the reaction's work then runs here.
  const int Before = FSourceIndex;
  ChooseSilently(ComboBox1, 1);
  ApplySource();
  return LoadOrGoBack(FileName, Before);
}

TCommandOutcome TfrmNeuralNetExtend::ComboBox1PropertiesChange() {
  // A running calculation reads the source and the long-term fields: the choice stays.
  if (Calculating()) {
    ChooseSilently(ComboBox1, FSourceIndex);
    return TCommandOutcome::Refused;
  }
  const int Before = FSourceIndex;
  ApplySource();
  return ComboBox1.ItemIndex() == 1 ? LoadOrGoBack(std::nullopt, Before) : TCommandOutcome::Done;
}

TCommandOutcome TfrmNeuralNetExtend::LoadOrGoBack(const std::optional<std::string>& FileName, int SourceBefore) {
  // A load that does not happen leaves the source as it was before the command.
  const auto GoBack = [&] {
    ChooseSilently(ComboBox1, SourceBefore);
    ApplySource();
  };
  TCommandOutcome Outcome = TCommandOutcome::Refused;
  try {
    Outcome = LoadPriceFile(FileName);
  } catch (...) {
    GoBack();
    throw;
  }
  if (Outcome != TCommandOutcome::Done) GoBack();
  return Outcome;
}

void TfrmNeuralNetExtend::ApplySource() {
  FSourceIndex = ComboBox1.ItemIndex();
  const bool Manual = ComboBox1.ItemIndex() == 0;
  for (int i = 11; i <= 20; ++i) Edit(i).SetEnabled(Manual);
  LongTermAddEdit.SetEnabled(Manual);
}

TCommandOutcome TfrmNeuralNetExtend::LoadPriceFile(const std::optional<std::string>& Chosen) {
  if (Calculating()) return TCommandOutcome::Refused;
  if (Chosen) {
    OpenDialog1.FileName = *Chosen;  // as if chosen in the dialog, which then offers it again
  } else if (!Services().ExecuteOpenDialog(OpenDialog1)) {
    return TCommandOutcome::Cancelled;
  }
  // Everything is read before anything of the window changes: a file that cannot be read,
  // or a price that is no number, leaves the window exactly as it was.
  const std::string FileName = OpenDialog1.FileName;
  const TExportFormat* Format = ExportFormatOf(FileName);
  if (Format == nullptr && UpperCase(ExtractFileExt(FileName)) == ".SAV") {
    const TSignalRecord Record = ReadSignalFile(FileName);
    FLoadedExport.clear();
    Instrument = InstrumentKey(Record.Instrument);
    std::vector<std::string> Quoted = LoadedPriceList(Record);
    Quoted.insert(Quoted.end(), Record.ShortTermPrices.begin(), Record.ShortTermPrices.end());
    FQuotedDecimals = qv::QuotedDecimals(Quoted);
    ShowSignalRecord(Record);
    SetCaption("Calculate - " + ExtractFileName(FileName));
    RestoreResultDisplay();
    FResultsSaved = true;  // the results shown are the file's
    return TCommandOutcome::Done;
  }
  if (Format == nullptr) {
    Services().MessageBox(SUnsupportedFormat, SInformation, TMsgDlgType::Information, TMsgDlgButtons::OK);
    return TCommandOutcome::Refused;
  }
  // One reading of the file: the prices, the most decimals one is written with and, for the
  // window's backtest, the high, low and open of every bar.
  TPriceList Prices;
  std::optional<int> MostWritten;
  const auto TakePrice = [&](std::string_view Price) {
    Prices.Add(Price);
    if (const std::optional<int> Written = WrittenDecimals(Price)) MostWritten = std::max(MostWritten.value_or(0), *Written);
  };
  TLoadedRanges Ranges;
  const std::unique_ptr<TExportReader> PriceReader = Format->PriceReader(FileName, TakePrice);
  const std::unique_ptr<TExportReader> BarReader =
      KeepsLoadedRanges ? Format->BarReader(FileName, [&](const TBarRead& Bar) { Ranges.Take(Bar); }) : nullptr;
  std::vector<TExportReader*> Readers{PriceReader.get()};
  if (BarReader) Readers.push_back(BarReader.get());
  const std::vector<std::exception_ptr> Errors = ReadExport(TExportSource{FileName, {}}, Readers);
  if (Errors[0]) std::rethrow_exception(Errors[0]);
  NewestPrices(Prices, FileName);  // raises for a bad one before anything changes

  // The prices of another instrument, or of another time, replace the window's: its results
  // are those of the prices it showed before and go until the next Calculate.
  ResetResults();
  TakeInstrumentOf(FileName, MostWritten ? std::optional<int>(qv::QuotedDecimals(*MostWritten)) : std::nullopt);
  Memo5 = std::move(Prices);
  FLoadedExport = FileName;
  SetCaption("Calculate - " + ExtractFileName(FileName));
  ShowLoadedPrices();
  NotCalculated = true;
  // The high, low and open are only for a backtest, which checks its levels on the closes when
  // the bars cannot be read. None of an export loaded before stays.
  const bool RangesRead = BarReader && !Errors[1] && Ranges.Bars == Memo5.Count() && !Ranges.High.empty();
  LoadedHigh = RangesRead ? std::move(Ranges.High) : std::vector<double>();
  LoadedLow = RangesRead ? std::move(Ranges.Low) : std::vector<double>();
  LoadedOpen = RangesRead ? std::move(Ranges.Open) : std::vector<double>();
  return TCommandOutcome::Done;
}

std::array<double, SeriesFields> TfrmNeuralNetExtend::NewestPrices(const TPriceList& Prices,
                                                                   const std::string& FileName) const {
  // A line that does not exist reads as an empty text.
  const int n = Prices.Count();
  std::array<double, SeriesFields> Newest{};
  for (int k = 0; k < SeriesFields; ++k) {
    const int Line = n - SeriesFields + k;
    Newest[static_cast<std::size_t>(k)] = LoadedPrice(Line >= 0 ? Prices[Line] : std::string(), Line, n, FileName);
  }
  return Newest;
}

void TfrmNeuralNetExtend::ShowLoadedPrices() {
  const std::array<double, SeriesFields> Newest = NewestPrices(Memo5, FLoadedExport);
  for (int k = 1; k <= SeriesFields; ++k) Edit(k).SetText(qv::PriceText(Newest[static_cast<std::size_t>(k - 1)], Decimals));
  for (int i = 1; i <= SeriesFields; ++i) Edit(SeriesFields + i).SetText(Edit(i).Text());
}

void TfrmNeuralNetExtend::TakeInstrumentOf(const std::string& FileName, std::optional<int> QuotedDecimals) {
  const TFileName Name = InstrumentOf(FileName);
  Instrument = InstrumentKey(Name.Instrument);
  FQuotedDecimals = QuotedDecimals;
  if (const int Currency = CurrencyIndexOf(Instrument); Currency >= 0) {
    SetChoice(CurrencyComboBox, Currency);
    if (!CurrencyComboBox.Visible()) SetChoice(MarketComboBox, 0);  // a market that shows the currency
  }
  // The time frame the name gives, with the settings of the instrument on it.
  if (Name.TimeFrame && *Name.TimeFrame != TimeFrameComboBox.ItemIndex())
    TimeFrameComboBox.SetItemIndex(*Name.TimeFrame);  // its change reaction reads the settings
  else
    TimeFrameComboBoxChange();
}

}  // namespace qv
