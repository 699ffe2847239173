/*
 * The calculator window's model: it reads the price fields and settings, runs the short-term and
 * then the long-term signal, and shows their results in the control states. The constructor fills
 * the choices before connecting their reactions, then FormCreate resets everything. Calculate
 * stores the level settings, snapshots the shown results, clears them and runs both signals under
 * the calculating flag. Each signal either teaches one network and predicts, or trains several
 * runs on a worker thread and takes their consensus. A Cancel sets a flag that the epoch handler
 * and the progress loop pass on; it ends in TCalculationCancelled and a restored snapshot.
 */
#include "calculator/NeuralNetExtend.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <stop_token>
#include <thread>

#include "calculator/SignalInputs.h"
#include "calculator/TypicalMove.h"
#include "files/ExportFormats.h"
#include "files/Instrument.h"
#include "files/Options.h"
#include "rtl/Exceptions.h"

namespace qv {

namespace {

const char* const SNoDataEntered = "No data entered!";
const char* const SInputErrorCaption = "Input error";
const char* const SBadLevel = "'%s' is not a valid %s: it must be a whole number of pips above 0";
const char* const SUnusablePrice = "'%s' is not a usable price: a price must lie between -1000000000 and 1000000000";

// The currencies of the currency choice, by item index.
const std::vector<std::string> CurrencyNames = {"EUR/USD", "USD/CHF", "GBP/USD", "USD/JPY", "AUD/USD",
                                                "EUR/GBP", "EUR/CHF", "EUR/JPY", "GBP/CHF", "GBP/JPY",
                                                "EUR/AUD", "USD/CAD", "NZD/USD", "GOLD"};

// What a running Calculate raises when CancelCalculation was asked; never leaves it.
struct TCalculationCancelled {};

// Sets a flag for the lifetime of a scope, also when it is left by an error.
class TFlagScope {
public:
  // The flag is set on construction and cleared by the destructor, so it drops whether the scope
  // ends normally, by an error or by TCalculationCancelled.
  TFlagScope(TfrmNeuralNetExtend& Form, void (TfrmNeuralNetExtend::*Set)(bool)) : FForm(Form), FSet(Set) { (FForm.*FSet)(true); }
  ~TFlagScope() { (FForm.*FSet)(false); }
  // Copies are forbidden: each copy's destructor would clear the flag once more.
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

private:
  TfrmNeuralNetExtend& FForm;
  void (TfrmNeuralNetExtend::*FSet)(bool);
};

}  // namespace

// Compares without slashes and in upper case: "eurusd", "EUR/USD" and "EurUsd" all give 0, the
// index of EUR/USD; a name not in CurrencyNames gives -1.
int CurrencyIndexOf(std::string_view Instrument) {
  const auto Plain = [](std::string_view Name) {
    std::string Out;
    for (const char c : Name)
      if (c != '/') Out += c;
    return UpperCase(Out);
  };
  const std::string Wanted = Plain(Instrument);
  for (std::size_t i = 0; i < CurrencyNames.size(); ++i)
    if (Plain(CurrencyNames[i]) == Wanted) return static_cast<int>(i);
  return -1;
}

// Any value other than the three signal kinds gives the empty picture.
TPicture PictureOfKind(int Kind) {
  switch (Kind) {
    case SignalKind::Buy: return TPicture::Buy;
    case SignalKind::Sell: return TPicture::Sell;
    case SignalKind::NoTrade: return TPicture::NoTrade;
    default: return TPicture::Empty;
  }
}

// ---------------------------------------------------------------------------------------
// Creation and the small operations

TfrmNeuralNetExtend::TfrmNeuralNetExtend(TComponent* AOwner, std::string OptionsFile)
    : TComponent(AOwner), FOptionsFile(std::move(OptionsFile)) {
  // NeuralNetExtended serves the short-term signal and NeuralNetExtended1 the long-term one; both
  // are configured alike below.
  NeuralNetExtended = std::make_unique<TNeuralNetExtended>(this);
  NeuralNetExtended1 = std::make_unique<TNeuralNetExtended>(this);
  // Items come before each index: SetItemIndex turns an index outside the current list into -1.
  ComboBox1.SetItems({"Manual", "From File"});
  ComboBox1.SetItemIndex(0);
  TimeFrameComboBox.SetItems(std::vector<std::string>(TimeFrameNames.begin(), TimeFrameNames.end()));
  TimeFrameComboBox.SetItemIndex(NewWindowTimeFrame);
  CurrencyComboBox.SetItems(CurrencyNames);
  CurrencyComboBox.SetItemIndex(0);
  MarketComboBox.SetItems({"Forex", "SpreadBetting", "Stocks", "Futures", "Indices", "Emini"});
  MarketComboBox.SetItemIndex(0);
  std::vector<std::string> DecimalItems;
  // Item i holds the decimal count i + 1, so index 3 below means 4 decimals, as
  // DecimalComboBoxPropertiesChange reads it.
  for (int Decimal = 1; Decimal <= MaxDecimals; ++Decimal) DecimalItems.push_back(IntToStr(Decimal));
  DecimalComboBox.SetItems(std::move(DecimalItems));
  DecimalComboBox.SetItemIndex(3);
  ProgressBar1.SetVisible(false);
  CheckBox1.SetVisible(false);
  CheckBox1.SetChecked(false);

  for (auto* Net : {NeuralNetExtended.get(), NeuralNetExtended1.get()}) {
    ConfigureNetwork(*Net);
    Net->OnEpochPassed = [this](TObject* Sender) { NeuralNetExtendedEpochPassed(Sender); };
  }

  // The reactions are connected only after the initial items and indices are set, so none of them
  // ran above. Of the price fields only Edit(1) reacts: a change of its text sets NotCalculated.
  Edit(1).OnChange = [this](TObject*) { Edit1PropertiesChange(); };
  ComboBox1.OnChange = [this](TObject*) { ComboBox1PropertiesChange(); };
  TimeFrameComboBox.OnChange = [this](TObject*) { TimeFrameComboBoxChange(); };
  MarketComboBox.OnChange = [this](TObject*) { MarketComboBoxChange(); };
  DecimalComboBox.OnChange = [this](TObject*) { DecimalComboBoxPropertiesChange(); };

  OpenDialog1.Filter = LoadDialogFilter();
  SaveDialog1.Filter = "SAV (Quorvane)|*.SAV";
  SaveDialog1.DefaultExt = "*.SAV";
  SaveDialog1.OverwritePrompt = false;

  // Runs after the reactions are connected, so the decimal index set by TimeFrameComboBoxChange
  // also runs DecimalComboBoxPropertiesChange.
  FormCreate();
}

TfrmNeuralNetExtend::~TfrmNeuralNetExtend() {
  // The epoch handlers capture this; they are removed before the members, the networks among them,
  // are destroyed.
  for (auto* Net : {NeuralNetExtended.get(), NeuralNetExtended1.get()}) Net->OnEpochPassed = nullptr;
}

// Names starting with Edit are answered without the table: "Edit7" gives field 7, while "Edit",
// "Edit21" or "Edit7a" give null, because from_chars must consume every digit and the number must
// lie in 1 to 20.
TControlState* TfrmNeuralNetExtend::FindControl(std::string_view Name) {
  if (Name.starts_with("Edit")) {
    int Number = 0;
    const std::string_view Digits = Name.substr(4);
    const auto [End, Error] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), Number);
    if (Error == std::errc() && End == Digits.data() + Digits.size() && Number >= 1 && Number <= 20)
      return &Edit(Number);
    return nullptr;
  }
  const std::pair<std::string_view, TControlState*> Named[] = {
      {"ShortTermAddEdit", &ShortTermAddEdit},
      {"LongTermAddEdit", &LongTermAddEdit},
      {"StopLossEdit", &StopLossEdit},
      {"TakeProfitEdit", &TakeProfitEdit},
      {"ComboBox1", &ComboBox1},
      {"TimeFrameComboBox", &TimeFrameComboBox},
      {"CurrencyComboBox", &CurrencyComboBox},
      {"MarketComboBox", &MarketComboBox},
      {"DecimalComboBox", &DecimalComboBox},
      {"Label1", &Label1},
      {"Label2", &Label2},
      {"ShortTermConsensusText", &ShortTermConsensusText},
      {"LongTermConsensusText", &LongTermConsensusText},
      {"PredictedPriceShortStaticText", &PredictedPriceShortStaticText},
      {"StopLossShortStaticText", &StopLossShortStaticText},
      {"TakeProfitShortStaticText", &TakeProfitShortStaticText},
      {"PredictedPriceLongStaticText", &PredictedPriceLongStaticText},
      {"StopLossLongStaticText", &StopLossLongStaticText},
      {"TakeProfitLongStaticText", &TakeProfitLongStaticText},
      {"LevelNoticeText", &LevelNoticeText},
      {"Image4", &Image4},
      {"Image5", &Image5},
      {"Image7", &Image7},
      {"Image8", &Image8},
      {"Image20", &Image20},
      {"Image21", &Image21},
      {"Image30", &Image30},
      {"Image31", &Image31},
      {"PaintBox1", &PaintBox1},
      {"PaintBox2", &PaintBox2},
      {"ProgressBar1", &ProgressBar1},
      {"CheckBox1", &CheckBox1},
  };
  // A linear search over the table; an unknown name gives null.
  for (const auto& [Known, Control] : Named)
    if (Known == Name) return Control;
  return nullptr;
}

void TfrmNeuralNetExtend::SetCaption(std::string Value) {
  if (FCaption == Value) return;
  FCaption = std::move(Value);
  FormChanged.Emit();
}

// The chosen currency, or the market when the currency choice is hidden, names the window unless
// Instrument maps to another currency index; then the instrument key itself is shown. With
// Instrument "BTCUSD", CurrencyIndexOf gives -1, which differs from the selected index 0, so the
// title starts with "BTCUSD".
std::string TfrmNeuralNetExtend::InstrumentTitle() const {
  const std::string Chosen = CurrencyComboBox.Visible() ? CurrencyComboBox.Text() : MarketComboBox.Text();
  if (Instrument.empty() || CurrencyIndexOf(Instrument) == CurrencyComboBox.ItemIndex()) return Chosen;
  return Instrument;
}

// Example: a caption "Calculate - prices.csv" with EUR/USD chosen gives "EUR/USD", the time
// frame's text, then " - prices.csv"; any other caption adds nothing.
std::string TfrmNeuralNetExtend::WindowTitle() const {
  std::string Title = InstrumentTitle() + " " + TimeFrameComboBox.Text();
  // The Load and Save commands append the file's name to the caption.
  const std::string_view Prefix = "Calculate - ";
  if (FCaption.starts_with(Prefix)) Title += " - " + FCaption.substr(Prefix.size());
  return Title;
}

// Observers hear of the flag only when it really changes, so TFlagScope's true and then false give
// two emits per Calculate.
void TfrmNeuralNetExtend::SetCalculating(bool Value) {
  if (FCalculating == Value) return;
  FCalculating = Value;
  CalculatingChanged.Emit();
}

void TfrmNeuralNetExtend::FormCreate() {
  // Eleven values: ten short-term prices and the prediction. The 51 below hold up to 50 long-term
  // prices and their prediction, the most CalculateLongTermSignal uses.
  SumSignal.assign(11, 0.0);
  SumSignal_2.assign(51, 0.0);
  ResetResults();
  ClearButtonClick();
  TimeFrameComboBoxChange();
  ReadTrainingsPerSignal();
}

// Shifts the ten short-term fields one place toward Edit(1): the oldest price in Edit(1) is
// dropped, and the added text becomes the newest in Edit(10). A changed Edit(1) also sets
// NotCalculated through its reaction.
void TfrmNeuralNetExtend::AddShortButtonClick() {
  if (FCalculating) return;
  if (ShortTermAddEdit.Text().empty()) {
    Services().MessageBox(SNoDataEntered, SInputErrorCaption, TMsgDlgType::Error, TMsgDlgButtons::OK);
    return;
  }
  for (int i = 1; i <= 9; ++i) Edit(i).SetText(Edit(i + 1).Text());
  Edit(10).SetText(ShortTermAddEdit.Text());
  ShortTermAddEdit.SetText("");
}

// The same shift for the long-term fields 11 to 20, which have no change reaction.
void TfrmNeuralNetExtend::AddLongButtonClick() {
  if (FCalculating) return;
  if (LongTermAddEdit.Text().empty()) {
    Services().MessageBox(SNoDataEntered, SInputErrorCaption, TMsgDlgType::Error, TMsgDlgButtons::OK);
    return;
  }
  for (int i = 11; i <= 19; ++i) Edit(i).SetText(Edit(i + 1).Text());
  Edit(20).SetText(LongTermAddEdit.Text());
  LongTermAddEdit.SetText("");
}

void TfrmNeuralNetExtend::Image32Click() {
  if (FCalculating) return;
  for (int i = 1; i <= 10; ++i) Edit(i).SetText("");
  ShortTermAddEdit.SetText("");
}

void TfrmNeuralNetExtend::Image33Click() {
  if (FCalculating) return;
  for (int i = 11; i <= 20; ++i) Edit(i).SetText("");
  LongTermAddEdit.SetText("");
}

void TfrmNeuralNetExtend::ClearButtonClick() {
  if (FCalculating) return;
  Image32Click();
  Image33Click();
  ResetResults();
}

void TfrmNeuralNetExtend::SetClientSizeToBackground() {
  // FormChanged is emitted only when the size really changes to the background's.
  if (FClientHeight == BackgroundHeight && FClientWidth == BackgroundWidth) return;
  FClientHeight = BackgroundHeight;
  FClientWidth = BackgroundWidth;
  FormChanged.Emit();
}

// Clears every result text and hides both charts and six of the result images; Image7 and Image8
// stay as they are. The pictures themselves and kept values such as SumSignal are untouched, and
// no ChartsChanged is sent.
void TfrmNeuralNetExtend::ResetResults() {
  SetClientSizeToBackground();
  for (TLabelState* Text : {&StopLossShortStaticText, &TakeProfitShortStaticText, &StopLossLongStaticText,
                            &TakeProfitLongStaticText, &PredictedPriceShortStaticText, &PredictedPriceLongStaticText,
                            &Label1, &Label2, &ShortTermConsensusText, &LongTermConsensusText, &LevelNoticeText})
    Text->SetCaption("");
  for (TControlState* Control : {static_cast<TControlState*>(&PaintBox1), static_cast<TControlState*>(&PaintBox2),
                                 static_cast<TControlState*>(&Image30), static_cast<TControlState*>(&Image31),
                                 static_cast<TControlState*>(&Image4), static_cast<TControlState*>(&Image5),
                                 static_cast<TControlState*>(&Image20), static_cast<TControlState*>(&Image21)})
    Control->SetVisible(false);
}

// Reads the stored options of the instrument on the chosen time frame into the level fields and
// the decimal choice. Decimals 5 selects index 4, and that choice's reaction computes the same
// PipFactor again.
void TfrmNeuralNetExtend::TimeFrameComboBoxChange() {
  const TInstrumentOptions Options =
      LoadInstrumentOptions(Instrument, TimeFrameComboBox.ItemIndex(), FQuotedDecimals, FOptionsFile);
  StopLoss = Options.StopLoss;
  TakeProfit = Options.TakeProfit;
  Decimals = Options.Decimals;
  StopLossEdit.SetText(IntToStr(StopLoss));
  TakeProfitEdit.SetText(IntToStr(TakeProfit));
  DecimalComboBox.SetItemIndex(Decimals - 1);
  PipFactor = PipFactorOf(Decimals);
}

void TfrmNeuralNetExtend::ReadTrainingsPerSignal() { TrainingsPerSignal = LoadTrainingsPerSignal(FOptionsFile); }

void TfrmNeuralNetExtend::MarketComboBoxChange() {
  const int Market = MarketComboBox.ItemIndex();
  // Items 2, 3 and 4 are Stocks, Futures and Indices: for these the currency choice is hidden, and
  // InstrumentTitle falls back to the market's name.
  CurrencyComboBox.SetVisible(!(Market == 2 || Market == 3 || Market == 4));
}

void TfrmNeuralNetExtend::DecimalComboBoxPropertiesChange() {
  // Index 3 gives 4 decimals; PipFactor follows the new count.
  Decimals = DecimalComboBox.ItemIndex() + 1;
  PipFactor = PipFactorOf(Decimals);
}

void TfrmNeuralNetExtend::StopLossEditExit() {
  // Every attempted store is counted, even one that FieldOptions stops by raising for a bad level;
  // the marks of an earlier failure go before the fields are read again.
  ++FOptionsStoreCount;
  UnmarkFields();
  SaveInstrumentOptions(Instrument, TimeFrameComboBox.ItemIndex(), FieldOptions(), FOptionsFile);
}

TInstrumentOptions TfrmNeuralNetExtend::FieldOptions() {
  TInstrumentOptions Options;
  // Take profit is read before stop loss, so when both are bad only the take profit is marked and
  // reported.
  Options.TakeProfit = FieldLevel(TakeProfitEdit, "take profit");
  Options.Decimals = DecimalComboBox.ItemIndex() + 1;
  Options.StopLoss = FieldLevel(StopLossEdit, "stop loss");
  return Options;
}

void TfrmNeuralNetExtend::Edit1PropertiesChange() { NotCalculated = true; }

int TfrmNeuralNetExtend::FieldInteger(TEditState& Field) {
  int Value = 0;
  if (TryStrToInt(Field.Text(), Value)) return Value;
  // The field is marked before StrToInt raises, so the view shows which field could not be read.
  Field.SetMarked(true);
  return StrToInt(Field.Text());  // raises the conversion error in the system's words
}

int TfrmNeuralNetExtend::FieldLevel(TEditState& Field, const char* Name) {
  const int Value = FieldInteger(Field);
  // Zero and negatives are refused: "-5" in the stop-loss field marks it and raises "'-5' is not a
  // valid stop loss: ...".
  if (Value > 0) return Value;
  Field.SetMarked(true);
  throw EConvertError(FormatMessage(SBadLevel, {Field.Text(), Name}));
}

// Finds the field's number by address: Edit(13) gives "long-term price 3", since (13 - 1) % 10 + 1
// is 3. A field that is none of the twenty gives "price".
std::string TfrmNeuralNetExtend::FieldDescription(const TEditState& Field) const {
  for (int i = 1; i <= 20; ++i)
    if (&Edit(i) == &Field) return (i <= 10 ? "short-term price " : "long-term price ") + IntToStr((i - 1) % 10 + 1);
  return "price";
}

// A number out of range raises SUnusablePrice; a text that is no number raises StrToFloat's own
// message. Both marks the field and append its description, such as " (short-term price 2)".
double TfrmNeuralNetExtend::FieldPrice(TEditState& Field) {
  double Value = 0;
  const bool Number = TryFieldPrice(Field.Text(), Value);
  if (Number && IsUsablePrice(Value)) return Value;
  Field.SetMarked(true);
  const std::string Where = " (" + FieldDescription(Field) + ")";
  if (Number) throw EConvertError(FormatMessage(SUnusablePrice, {Field.Text()}) + Where);
  try {
    StrToFloat(Field.Text());  // the conversion error in the system's words
  } catch (const EConvertError& E) {
    throw EConvertError(E.Message() + Where);
  }
  throw EConvertError(Where);
}

TSignalSettings TfrmNeuralNetExtend::FieldSettings() {
  TSignalSettings Settings;
  // Stop loss is checked first here, unlike in FieldOptions; each level that is not a whole number
  // above 0 marks its field and raises.
  Settings.StopLoss = FieldLevel(StopLossEdit, "stop loss");
  Settings.TakeProfit = FieldLevel(TakeProfitEdit, "take profit");
  Settings.Decimals = Decimals;
  Settings.Smooth = CheckBox1.Checked();
  return Settings;
}

double ListedPrice(const std::string& Text, int Line, int Count) {
  double Value = 0;
  const std::string Where = " (price " + IntToStr(Line + 1) + " of the " + IntToStr(Count) + " loaded)";
  if (!TryFieldPrice(Text, Value)) {
    try {
      StrToFloat(Text);
    } catch (const EConvertError& E) {
      throw EConvertError(E.Message() + Where);
    }
  }
  if (!IsUsablePrice(Value)) throw EConvertError(FormatMessage(SUnusablePrice, {Text}) + Where);
  return Value;
}

// Falls back to a single decimal comma when the text holds no point: "1,0842" reads as 1.0842,
// while "1,084,2" and "1.084,2" are refused.
bool TryFieldPrice(std::string_view Text, double& Value) {
  if (TryStrToFloat(Text, Value)) return true;
  const std::size_t Comma = Text.find(',');
  if (Comma == std::string_view::npos || Text.find(',', Comma + 1) != std::string_view::npos ||
      Text.find('.') != std::string_view::npos)
    return false;
  std::string Pointed(Text);
  Pointed[Comma] = '.';
  return TryStrToFloat(Pointed, Value);
}

void TfrmNeuralNetExtend::UnmarkFields() {
  for (TEditState& Field : Edits) Field.SetMarked(false);
  for (TEditState* Field : {&ShortTermAddEdit, &LongTermAddEdit, &StopLossEdit, &TakeProfitEdit})
    Field->SetMarked(false);
}

namespace {

// The pieces of Text between runs of the characters in Separators.
std::vector<std::string> PiecesOf(std::string_view Text, std::string_view Separators) {
  // Splits at any run of separator characters and drops empty pieces: "1.1 ;\t1.2\n" gives "1.1"
  // and "1.2".
  std::vector<std::string> Pieces;
  for (std::size_t i = 0; i < Text.size();) {
    // find gives npos past the last piece; min turns it into Text.size(), which ends the loop.
    i = std::min(Text.size(), Text.find_first_not_of(Separators, i));
    const std::size_t End = std::min(Text.size(), Text.find_first_of(Separators, i));
    if (End > i) Pieces.emplace_back(Text.substr(i, End - i));
    i = End;
  }
  return Pieces;
}

// A number written with a decimal comma and nothing else: "1,0842", "-0,5".
bool HasDecimalComma(std::string_view Piece) {
  double Value = 0;
  return Piece.find(',') != std::string_view::npos && TryFieldPrice(Piece, Value);
}

}  // namespace

// The comma is a decimal mark only when the pieces split without it number two or more, each reads
// as a price and one holds a comma: "1,08 1,09" gives "1.08" and "1.09". Otherwise the comma
// separates too: "1.08,1.09" is one piece at first and becomes "1.08" and "1.09", and a lone
// "1,08" becomes "1" and "08".
std::vector<std::string> PastedPrices(std::string_view Text) {
  // Decimal commas: every piece between the separators other than the comma is a number,
  // and some are written with a comma.
  std::vector<std::string> Pieces = PiecesOf(Text, "\n\r \t;");
  double Value = 0;
  const bool DecimalCommas =
      Pieces.size() >= 2 && std::any_of(Pieces.begin(), Pieces.end(), HasDecimalComma) &&
      std::all_of(Pieces.begin(), Pieces.end(), [&](const std::string& Piece) { return TryFieldPrice(Piece, Value); });
  if (!DecimalCommas) return PiecesOf(Text, "\n\r, \t;");
  for (std::string& Piece : Pieces) std::replace(Piece.begin(), Piece.end(), ',', '.');
  return Pieces;
}

// Gives false, changing nothing, for fewer than two pieces or a field number outside 1 to 20;
// gives true without pasting while a calculation runs.
bool TfrmNeuralNetExtend::PastePrices(int Number, std::string_view Text) {
  std::vector<std::string> Prices = PastedPrices(Text);
  if (Prices.size() < 2 || Number < 1 || Number > 20) return false;
  if (FCalculating) return true;
  // A list with a piece that is no price changes nothing.
  for (const std::string& Price : Prices) {
    double Value = 0;
    if (!TryFieldPrice(Price, Value)) StrToFloat(Price);  // the conversion error in the system's words
    if (!IsUsablePrice(Value)) throw EConvertError(FormatMessage(SUnusablePrice, {Price}));
  }
  const int Last = Number <= 10 ? 10 : 20;  // the newest field of the series
  // Pasting five prices at field 8: Last is 10 and Room is 3, so the two oldest are dropped and
  // the three newest go to fields 8, 9 and 10.
  const std::size_t Room = static_cast<std::size_t>(Last - Number + 1);
  if (Prices.size() > Room) Prices.erase(Prices.begin(), Prices.end() - static_cast<std::ptrdiff_t>(Room));
  for (std::size_t k = 0; k < Prices.size(); ++k) Edit(Number + static_cast<int>(k)).SetText(std::move(Prices[k]));
  return true;
}

std::string LevelUnitText(int Decimals) {
  return "in units of the last decimal of the prices: with " + IntToStr(Decimals) + " decimals, 30 means " +
         qv::PriceText(30.0 / PipFactorOf(Decimals), Decimals);
}

// ---------------------------------------------------------------------------------------
// Results

std::string TfrmNeuralNetExtend::PriceText(double Value) const { return qv::PriceText(Value, Decimals); }

void TfrmNeuralNetExtend::ShowSignal(int Kind, TImageState& Picture, TImageState& Badge, TImageState& Mark) {
  if (Kind < SignalKind::Buy || Kind > SignalKind::NoTrade) return;  // unknown kinds keep their pictures
  // The same picture goes to the result image, the badge and the mark.
  Picture.SetPicture(PictureOfKind(Kind));
  Badge.SetPicture(PictureOfKind(Kind));
  Mark.SetPicture(PictureOfKind(Kind));
}

// ---------------------------------------------------------------------------------------
// The pipelines: the window reads its fields into the signal steps and shows their results.

double TfrmNeuralNetExtend::TrainAndPredict(TNeuralNetExtended& Net, const TVector& Prices, const TVector& Series,
                                            int FirstField, const char* FilePrefix) {
  const int Shift = DecimalShift(Prices);
  // The learning lines pass through DataMemo; the callback handed to teaching sets the progress
  // bar's range to LearningEpochs.
  DataMemo.SetStrings(LearningFileLines(Series, Shift));
  TeachLearningFile(Net, DataMemo.Items(), FilePrefix, [this] {
    ProgressBar1.SetPosition(0);
    ProgressBar1.SetMax(LearningEpochs);
  });
  // A Cancel during teaching stops it through the epoch handler; raising here keeps a partly
  // taught network from predicting.
  ThrowIfCancelled();
  // The four newest prices as typed (read again: the fields may have changed meanwhile).
  const TSeriesInput Input = SeriesInputOf(Prices, SeriesFieldPrices(FirstField),
                                           FieldSettings(), ShortTermRule);
  return PredictNext(Net, Input.Newest, Shift);
}

std::array<double, SeriesFields> TfrmNeuralNetExtend::SeriesFieldPrices(int First) {
  // Reads SeriesFields consecutive fields from First on; the first bad one marks itself and
  // raises, and the rest stay unread.
  std::array<double, SeriesFields> Prices{};
  for (int i = 0; i < SeriesFields; ++i) Prices[static_cast<std::size_t>(i)] = FieldPrice(Edit(First + i));
  return Prices;
}

int TfrmNeuralNetExtend::ShowSeriesResult(const TSeriesView& View, const TVector& Chart, double MaxTestErrorValue,
                                          float& Buy, float& Sell) {
  // The fields as they are now, after teaching.
  const TSeriesInput Input = SeriesInputOf({}, SeriesFieldPrices(View.NewestEdit - SeriesFields + 1), FieldSettings(), View.Rule);
  const TSeriesJudgement J = JudgeSeries(Chart, MaxTestErrorValue, Input.Last, Input.Settings, View.Rule);
  Buy = J.Decision.Buy;
  Sell = J.Decision.Sell;
  return ShowDecision(View, J.Decision, J.Texts);
}

int TfrmNeuralNetExtend::ShowDecision(const TSeriesView& View, const TDecision& Decision, const TResultTexts& Texts) {
  View.Probability.SetCaption(Texts.Probability);
  View.Predicted.SetCaption(Texts.Predicted);
  View.StopLoss.SetCaption(Texts.StopLoss);
  View.TakeProfit.SetCaption(Texts.TakeProfit);
  ShowSignal(Decision.Kind, View.Picture, View.Badge, View.Mark);
  for (TControlState* Control : {&View.Chart, static_cast<TControlState*>(&View.HelpMark),
                                 static_cast<TControlState*>(&View.Picture), static_cast<TControlState*>(&View.Mark)})
    Control->SetVisible(true);
  ChartsChanged.Emit();
  return Decision.Kind;
}

int TfrmNeuralNetExtend::ShowConsensus(const TSeriesView& View, const TVector& Prices, TVector& Chart,
                                       TConsensus& Consensus, TLabelState& Text, float& Buy, float& Sell) {
  const TSeriesInput Input =
      SeriesInputOf(Prices, SeriesFieldPrices(View.NewestEdit - SeriesFields + 1), FieldSettings(), View.Rule);

  // Each training draws from a stream of its own, seeded from the program's stream.
  const int Runs = TrainingsPerSignal;
  // One seed is drawn from the program's stream per call; run k teaches with a stream derived from
  // that seed and k, so the runs differ from each other.
  const std::uint64_t Seed = DrawSeed(ProgramRandomStream());
  std::vector<TTrainingTask> Tasks;
  for (int k = 0; k < Runs; ++k) Tasks.push_back({&Input, TrainingStream(MixSeed(Seed, 0, static_cast<std::uint64_t>(k)))});
  ProgressBar1.SetPosition(0);
  ProgressBar1.SetMax(LearningEpochs);
  TTrainingBatch Batch;
  std::optional<std::vector<TTraining>> Trainings;
  std::exception_ptr Failure;
  std::atomic<bool> Done{false};
  std::stop_source Cancel;
  {
    // The batch teaches on worker threads; this thread follows its progress and keeps the
    // window responsive, as the epoch handler does for a single training.
    const std::jthread Worker([&] {
      try {
        Trainings = Batch.Train(Tasks, Cancel.get_token());
      } catch (...) {
        Failure = std::current_exception();
      }
      Done = true;
    });
    while (!Done) {
      // The bar shows the average epochs per run: 3 runs with 450 epochs done in all show 150.
      // Runs is above 1 here, since only TrainingsPerSignal > 1 leads to this method.
      ProgressBar1.SetPosition(static_cast<int>(Batch.EpochsDone() / Runs));
      Services().ProcessMessages();
      // The stop token is how a Cancel clicked during ProcessMessages reaches the batch.
      if (FCancelRequested) Cancel.request_stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
  }
  // A requested cancel takes precedence over any error the batch or a training reports.
  ThrowIfCancelled();
  if (Failure) std::rethrow_exception(Failure);
  // Any training's own error ends the calculation; the first in task order is the one raised.
  for (const TTraining& T : *Trainings)
    if (T.Error) std::rethrow_exception(T.Error);
  ProgressBar1.SetPosition(LearningEpochs);

  Consensus = ConsensusOf(*Trainings);
  // The chart is the prices followed by the consensus prediction, as in the single-training path.
  Chart = Prices;
  Chart.push_back(Consensus.Predicted);
  const TDecision Decision = ConsensusDecision(Consensus, Input.Last, Input.Settings, View.Rule);
  Buy = Decision.Buy;
  Sell = Decision.Sell;
  Text.SetCaption(ConsensusText(Consensus));
  return ShowDecision(View, Decision, ResultTexts(Decision, Consensus.Predicted, Decimals));
}

void TfrmNeuralNetExtend::CalculateShortTermSignal() {
  // Any empty short-term field skips the signal and leaves ShortTermNoData for MissingDataNotice;
  // the results stay as ResetResults left them.
  for (int i = 1; i <= 10; ++i)
    if (Edit(i).Text().empty()) {
      ShortTermNoData = true;
      return;
    }
  ShortTermNoData = false;
  TNeuralNetExtended& Net = *NeuralNetExtended;
  // The short-term network starts afresh on every run, unlike the long-term one.
  Net.ResetNetwork();
  Net.AddLayer(0);  // loading the learning data needs a layer

  ShortTermPrices.assign(10, 0.0);
  for (int i = 0; i < 10; ++i) ShortTermPrices[static_cast<std::size_t>(i)] = FieldPrice(Edit(i + 1));
  ShortTermSeries = LearningSeries(ShortTermPrices, CheckBox1.Checked(), Decomposition);
  const TSeriesView View{ShortTermRule, 10, Label1, PredictedPriceShortStaticText, StopLossShortStaticText,
                         TakeProfitShortStaticText, Image4, Image7, Image20, Image30, PaintBox1};
  ShortTermConsensus = {};
  // With more than one training per signal, the consensus path fills SumSignal through its Chart
  // reference and returns; otherwise one network is taught and its prediction appended.
  if (TrainingsPerSignal > 1) {
    BuySell = ShowConsensus(View, ShortTermPrices, SumSignal, ShortTermConsensus, ShortTermConsensusText,
                            ShortTermBuy, ShortTermSell);
    return;
  }
  const double Predicted = TrainAndPredict(Net, ShortTermPrices, ShortTermSeries, 1, "quorvane-short-");

  SumSignal.assign(ShortTermPrices.begin(), ShortTermPrices.end());
  SumSignal.push_back(Predicted);
  BuySell = ShowSeriesResult(View, SumSignal, Net.MaxTestErrorValue(), ShortTermBuy, ShortTermSell);
}

void TfrmNeuralNetExtend::CalculateLongTermSignal() {
  for (int i = 11; i <= 20; ++i)
    if (Edit(i).Text().empty()) {
      LongTermNoData = true;
      return;
    }
  LongTermNoData = false;
  TNeuralNetExtended& Net = *NeuralNetExtended1;  // keeps the layers of its previous run
  const bool FromFile = ComboBox1.ItemIndex() == 1;

  // An empty list takes the ten short-term field texts; the snapshot's Memo5Count lets a cancelled
  // Calculate remove them again.
  if (Memo5.Count() == 0)
    for (int i = 1; i <= 10; ++i) Memo5.Add(Edit(i).Text());
  // A loaded list of fewer than ten prices cannot give the ten moves the signal weighs.
  if (FromFile && Memo5.Count() < 10) {
    LongTermNoData = true;
    return;
  }
  const int Lines = Memo5.Count();
  const int LongTermCount = FromFile ? std::min(50, Lines) : 10;
  LongTermPrices.assign(static_cast<std::size_t>(LongTermCount), 0.0);
  LongTermSeries.assign(static_cast<std::size_t>(LongTermCount), 0.0);
  // One slot more than the prices, for the prediction, so the chart's length follows the price
  // count.
  SumSignal_2.assign(static_cast<std::size_t>(LongTermCount) + 1, 0.0);
  if (FromFile) {
    for (int j = 0; j < LongTermCount; ++j)
      LongTermPrices[static_cast<std::size_t>(j)] = ListedPrice(Memo5[Lines - LongTermCount + j], Lines - LongTermCount + j, Lines);
  } else {
    for (int i = 0; i < 10; ++i) LongTermPrices[static_cast<std::size_t>(i)] = FieldPrice(Edit(11 + i));
  }
  LongTermSeries = LearningSeries(LongTermPrices, CheckBox1.Checked(), Decomposition);
  const TSeriesView View{LongTermRule, 20, Label2, PredictedPriceLongStaticText, StopLossLongStaticText,
                         TakeProfitLongStaticText, Image5, Image8, Image21, Image31, PaintBox2};
  LongTermConsensus = {};
  if (TrainingsPerSignal > 1) {
    BuySell_2 = ShowConsensus(View, LongTermPrices, SumSignal_2, LongTermConsensus, LongTermConsensusText,
                              LongTermBuy, LongTermSell);
    return;
  }
  const double Predicted = TrainAndPredict(Net, LongTermPrices, LongTermSeries, 11, "quorvane-long-");

  std::copy(LongTermPrices.begin(), LongTermPrices.end(), SumSignal_2.begin());
  // The last slot, left free by the sizing above, takes the prediction.
  SumSignal_2.back() = Predicted;
  BuySell_2 = ShowSeriesResult(View, SumSignal_2, Net.MaxTestErrorValue(), LongTermBuy, LongTermSell);
}

// Everything a calculation shows, as it was before Calculate cleared it.
struct TfrmNeuralNetExtend::TResultSnapshot {
  // In ResultLabels order.
  std::vector<std::string> Captions;
  // The eight images in ResultImages order, then PaintBox1 and PaintBox2.
  std::vector<bool> Visible;
  std::vector<TPicture> Pictures;
  TVector SumSignal, SumSignal_2;
  int BuySell = 0, BuySell_2 = 0;
  bool ShortTermNoData = false, LongTermNoData = false;
  float ShortTermBuy = 0, ShortTermSell = 0, LongTermBuy = 0, LongTermSell = 0;
  TConsensus ShortTermConsensus, LongTermConsensus;
  int Memo5Count = 0;  // Calculate only appends to the loaded list (the fields, to an empty one)
};

namespace {

// The result controls a snapshot keeps, in one order for taking and restoring.
template <class TForm>
auto ResultLabels(TForm& F) {
  // The same eleven labels ResetResults clears, so everything it blanks can be restored.
  return std::array{&F.StopLossShortStaticText, &F.TakeProfitShortStaticText, &F.StopLossLongStaticText,
                    &F.TakeProfitLongStaticText, &F.PredictedPriceShortStaticText, &F.PredictedPriceLongStaticText,
                    &F.Label1, &F.Label2, &F.ShortTermConsensusText, &F.LongTermConsensusText, &F.LevelNoticeText};
}
template <class TForm>
auto ResultImages(TForm& F) {
  // Includes Image7 and Image8, which ResetResults leaves alone, so their pictures come back after
  // a cancel too.
  return std::array{&F.Image4, &F.Image5, &F.Image7, &F.Image8, &F.Image20, &F.Image21, &F.Image30, &F.Image31};
}
// Visits each plain value a snapshot keeps with its place in the form: Copy(Kept, Form's).
template <class TSnapshot, class TForm, class TCopy>
void ForEachKeptValue(TSnapshot& S, TForm& F, TCopy&& Copy) {
  // One list serves both directions: taking copies the form into the snapshot and restoring copies
  // it back, so a value added here is both kept and restored.
  Copy(S.SumSignal, F.SumSignal);
  Copy(S.SumSignal_2, F.SumSignal_2);
  Copy(S.BuySell, F.BuySell);
  Copy(S.BuySell_2, F.BuySell_2);
  Copy(S.ShortTermNoData, F.ShortTermNoData);
  Copy(S.LongTermNoData, F.LongTermNoData);
  Copy(S.ShortTermBuy, F.ShortTermBuy);
  Copy(S.ShortTermSell, F.ShortTermSell);
  Copy(S.LongTermBuy, F.LongTermBuy);
  Copy(S.LongTermSell, F.LongTermSell);
  Copy(S.ShortTermConsensus, F.ShortTermConsensus);
  Copy(S.LongTermConsensus, F.LongTermConsensus);
}

}  // namespace

TfrmNeuralNetExtend::TResultSnapshot TfrmNeuralNetExtend::TakeResultSnapshot() const {
  TResultSnapshot S;
  for (const TLabelState* Label : ResultLabels(*this)) S.Captions.push_back(Label->Caption());
  for (const TImageState* Image : ResultImages(*this)) {
    S.Visible.push_back(Image->Visible());
    S.Pictures.push_back(Image->Picture());
  }
  // The paint boxes follow the eight images in Visible, at indices 8 and 9.
  S.Visible.push_back(PaintBox1.Visible());
  S.Visible.push_back(PaintBox2.Visible());
  ForEachKeptValue(S, *this, [](auto& Kept, const auto& Value) { Kept = Value; });
  S.Memo5Count = Memo5.Count();
  return S;
}

void TfrmNeuralNetExtend::RestoreResultSnapshot(const TResultSnapshot& S) {
  std::size_t k = 0;
  for (TLabelState* Label : ResultLabels(*this)) Label->SetCaption(S.Captions[k++]);
  k = 0;
  for (TImageState* Image : ResultImages(*this)) {
    Image->SetPicture(S.Pictures[k]);
    Image->SetVisible(S.Visible[k++]);
  }
  // k is 8 here, past the images, so the paint boxes read entries 8 and 9.
  PaintBox1.SetVisible(S.Visible[k++]);
  PaintBox2.SetVisible(S.Visible[k]);
  ForEachKeptValue(S, *this, [](const auto& Kept, auto& Value) { Value = Kept; });
  // Drops what this Calculate appended to the list, such as the short-term texts copied into an
  // empty one.
  Memo5.Truncate(S.Memo5Count);
  // A single emit once every value is back, so the charts repaint from the restored series.
  ChartsChanged.Emit();
}

TCommandOutcome TfrmNeuralNetExtend::CalculateButtonClick() {
  if (FCalculating) return TCommandOutcome::Refused;
  // The fields' settings are stored for the window's instrument and read back, as leaving
  // them does; a stop loss or take profit that is no whole number above 0 stops here. When
  // the caller calculates despite a store that fails, the fields stay as they are.
  ++FOptionsStoreCount;
  UnmarkFields();
  const TInstrumentOptions Options = FieldOptions();
  OptionsError.clear();
  try {
    SaveInstrumentOptions(Instrument, TimeFrameComboBox.ItemIndex(), Options, FOptionsFile);
  } catch (const EIniFileException& E) {
    // Without CalculateDespiteOptions the store error leaves the command before anything shown
    // changes; with it, the message is kept in OptionsError and the fields are not reloaded.
    if (!CalculateDespiteOptions) throw;
    OptionsError = E.Message();
  }
  if (OptionsError.empty()) TimeFrameComboBoxChange();
  // Taken before ResetResults, so a cancel brings back exactly what was shown.
  const TResultSnapshot Before = TakeResultSnapshot();
  ResetResults();
  ProgressBar1.SetVisible(true);
  // A Cancel requested before this run is forgotten.
  FCancelRequested = false;
  try {
    // Inside the try, so the calculating flag is already cleared when the catch restores the
    // snapshot.
    const TFlagScope Running(*this, &TfrmNeuralNetExtend::SetCalculating);
    CalculateShortTermSignal();
    CalculateLongTermSignal();
  } catch (const TCalculationCancelled&) {
    FCancelRequested = false;
    RestoreResultSnapshot(Before);
    ProgressBar1.SetVisible(false);
    return TCommandOutcome::Cancelled;
  }
  ProgressBar1.SetVisible(false);
  SetClientSizeToBackground();
  NotCalculated = false;
  FResultsSaved = false;
  // The levels are read from the fields again for the notice.
  ShowLevelNotice(FieldSettings());
  return TCommandOutcome::Done;
}

void TfrmNeuralNetExtend::ShowLevelNotice(const TSignalSettings& Settings) {
  std::string Notice;
  // Only a loaded list gives a notice; by hand the notice stays empty.
  if (ComboBox1.ItemIndex() == 1) {
    // The list may hold millions of prices: they are read from it as they are, never copied.
    const TEachClose Closes = [this](const std::function<void(double)>& Take) {
      Memo5.ForEach([&](std::string_view Text) {
        // Lines that hold no usable price are skipped rather than raising.
        if (double Value = 0; TryFieldPrice(Text, Value) && IsUsablePrice(Value)) Take(Value);
      });
    };
    // When TypicalBarMove gives no value, the notice stays empty.
    if (const std::optional<double> Move = TypicalBarMove(Closes)) Notice = LevelsWithinMoveNotice(Settings, *Move);
  }
  LevelNoticeText.SetCaption(Notice);
}

void TfrmNeuralNetExtend::CancelCalculation() {
  // A request outside a calculation is ignored, so it cannot cancel the next Calculate.
  if (FCalculating) FCancelRequested = true;
}

void TfrmNeuralNetExtend::ThrowIfCancelled() const {
  // Raised only where the steps check for it: after teaching and after a training batch.
  if (FCancelRequested) throw TCalculationCancelled{};
}

void TfrmNeuralNetExtend::NeuralNetExtendedEpochPassed(TObject* Sender) {
  // A sender that is not a TNeuralNetBP still lets messages run, but neither moves the bar nor can
  // be stopped.
  auto* Net = dynamic_cast<TNeuralNetBP*>(Sender);
  if (Net) ProgressBar1.SetPosition(Net->CurrentEpoch);
  // Handling messages here is what lets a Cancel click set FCancelRequested while teaching runs.
  Services().ProcessMessages();
  // A Cancel clicked meanwhile ends teaching after this epoch.
  if (Net && FCancelRequested) Net->StopTeach = true;
}

std::string TfrmNeuralNetExtend::MissingDataNotice() const {
  // Gives the 1-based position of the first empty field of a series, or 0 when all ten hold text:
  // an empty Edit(14) gives 4.
  const auto FirstEmpty = [this](int First) {
    for (int i = First; i < First + 10; ++i)
      if (Edit(i).Text().empty()) return i - First + 1;
    return 0;
  };
  std::string Notice;
  if (ShortTermNoData)
    if (const int Empty = FirstEmpty(1); Empty > 0)
      Notice += "No short-term signal: price " + IntToStr(Empty) + " of the short-term series is empty.";
  if (LongTermNoData) {
    if (!Notice.empty()) Notice += "\n";
    // Long-term data can be missing with every field filled; then the loaded list held fewer than
    // ten prices.
    if (const int Empty = FirstEmpty(11); Empty > 0)
      Notice += "No long-term signal: price " + IntToStr(Empty) + " of the long-term series is empty.";
    else
      Notice += "No long-term signal: the loaded price list holds " + IntToStr(Memo5.Count()) +
                " prices, fewer than the ten it needs.";
  }
  return Notice;
}


}  // namespace qv
