#include "calculator/NeuralNetExtend.h"

#include <algorithm>
#include <cmath>

#include "files/Options.h"
#include "rtl/Random.h"
#include "rtl/TextFiles.h"

namespace qv {

int BuySell = 0;
int BuySell_2 = 0;
bool ShortTermNoData = false;
bool LongTermNoData = false;
bool NotCalculated = true;

void ResetProgramWideValues() {
  BuySell = BuySell_2 = 0;
  ShortTermNoData = LongTermNoData = false;
  NotCalculated = true;
}

namespace {

const char* const SNoDataEntered = "No data entered!";
const char* const SInputErrorCaption = "Input error";

// 10 to the power Decimals, truncated to an integer.
int PowerOfTen(int Decimals) { return static_cast<int>(std::pow(10.0, Decimals)); }

// Sets up a network as the window's form describes it.
void ConfigureNetwork(TNeuralNetExtended& Net) {
  Net.SetAlpha(1);
  Net.SetTeachRate(0.1);
  Net.SetMomentum(0.9);
  Net.SetAutoInit(true);
  Net.SetContinueTeach(false);
  Net.SetEpoch(true);
  Net.SetEpochCount(LearningEpochs);
  Net.SetIdentError(0.05);
  Net.SetMaxTeachError(false);
  Net.SetMaxTestError(false);
  Net.SetMidTeachError(false);
  Net.SetMidTestError(false);
  Net.SetMaxTeachErrorValue(0.05);
  Net.SetMaxTestErrorValue(0.05);
  Net.SetMidTeachErrorValue(0.05);
  Net.SetMidTestErrorValue(0.05);
  Net.SetTestAsValid(false);
  Net.SetTeachIdent(false);
  Net.SetTestIdent(false);
  Net.SetTeachIdentCount(100);
  Net.SetTestIdentCount(0);
  Net.SetUseForTeach(100);
}

// The sliding-window learning file of a series: four prices and the one that followed.
void ComposeLearningFile(TStringList& Memo, const TVector& Series) {
  std::vector<std::string> Lines{"s1\ts2\ts3\ts4\tres"};
  for (std::size_t i = 0; i + 4 < Series.size(); ++i) {
    std::string Line;
    for (std::size_t k = 0; k < 5; ++k) {
      if (k) Line += '\t';
      Line += FormatFixed(Series[i + k], 4, 5);
    }
    Lines.push_back(std::move(Line));
  }
  Memo.SetStrings(std::move(Lines));
}

// Field set-up of both pipelines: the last column is the output, every field Sigmoid.
void SetUpFields(TNeuralNetExtended& Net) {
  Net.Fields(4).SetFieldType(FieldKind::Output);
  for (int f = 0; f <= 4; ++f) Net.Fields(f).Alpha = 0.01;
  for (int f = 0; f <= 4; ++f) Net.Fields(f).SetNormType(NormKind::Sigmoid);
  for (int f = 0; f <= 4; ++f) {
    Net.Fields(f).Max = 10.0;
    Net.Fields(f).Min = 0.0;
  }
}

void BuildLayers(TNeuralNetExtended& Net) {
  Net.ResetNetwork();
  for (int Size : {4, 4, 4, 1}) Net.AddLayer(Size);
}

// Sets a flag for the lifetime of a scope, also when it is left by an error.
class TFlagScope {
public:
  TFlagScope(TfrmNeuralNetExtend& Form, void (TfrmNeuralNetExtend::*Set)(bool)) : FForm(Form), FSet(Set) { (FForm.*FSet)(true); }
  ~TFlagScope() { (FForm.*FSet)(false); }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

private:
  TfrmNeuralNetExtend& FForm;
  void (TfrmNeuralNetExtend::*FSet)(bool);
};

}  // namespace

TPicture PictureOfKind(int Kind) {
  switch (Kind) {
    case SignalKind::Buy: return TPicture::Buy;
    case SignalKind::Sell: return TPicture::Sell;
    case SignalKind::NoTrade: return TPicture::NoTrade;
    default: return TPicture::Empty;
  }
}

void WeighMoves(const TVector& V, const std::array<int, 10>& Weights, float& Buy, float& Sell) {
  Buy = 0;
  Sell = 0;
  const std::size_t n = V.size();
  for (std::size_t k = 0; k < 10 && n >= 11; ++k) {
    const std::size_t i = n - 11 + k;
    const float A = static_cast<float>(V[i]);
    const float B = static_cast<float>(V[i + 1]);
    const int W = Weights[k];
    if (A < B) {
      Buy = static_cast<float>(Buy + W);
    } else if (A > B) {
      Sell = static_cast<float>(Sell + W);
    } else {
      Buy = static_cast<float>(Buy + W / 2.0);
      Sell = static_cast<float>(Sell + W / 2.0);
    }
  }
  // One fresh random draw moves both percentages towards each other (or, on a tie, moves
  // buy up and sell down).
  Randomize();
  const double R = Random();
  if (Buy > Sell) {
    Buy = static_cast<float>(Buy - R);
    Sell = static_cast<float>(Sell + R);
  } else {
    Buy = static_cast<float>(Buy + R);
    Sell = static_cast<float>(Sell - R);
  }
}

// ---------------------------------------------------------------------------------------
// Creation and the small operations

TfrmNeuralNetExtend::TfrmNeuralNetExtend(TComponent* AOwner, std::string OptionsFolder)
    : TComponent(AOwner), FOptionsFolder(std::move(OptionsFolder)) {
  NeuralNetExtended = std::make_unique<TNeuralNetExtended>(this);
  NeuralNetExtended1 = std::make_unique<TNeuralNetExtended>(this);
  ComboBox1.SetItems({"Manual", "From File"});
  ComboBox1.SetItemIndex(0);
  TimeFrameComboBox.SetItems({"5 Min", "15 Min", "30 Min", "1 Hour", "4 Hours", "1 Day", "1 Week"});
  TimeFrameComboBox.SetItemIndex(1);
  CurrencyComboBox.SetItems({"EUR/USD", "USD/CHF", "GBP/USD", "USD/JPY", "AUD/USD", "EUR/GBP", "EUR/CHF",
                             "EUR/JPY", "GBP/CHF", "GBP/JPY", "EUR/AUD", "USD/CAD", "NZD/USD", "GOLD"});
  CurrencyComboBox.SetItemIndex(0);
  MarketComboBox.SetItems({"Forex", "SpreadBetting", "Stocks", "Futures", "Indices", "Emini"});
  MarketComboBox.SetItemIndex(0);
  DecimalComboBox.SetItems({"1", "2", "3", "4"});
  DecimalComboBox.SetItemIndex(3);
  ProgressBar1.SetVisible(false);
  CheckBox1.SetVisible(false);
  CheckBox1.SetChecked(false);

  for (auto* Net : {NeuralNetExtended.get(), NeuralNetExtended1.get()}) {
    ConfigureNetwork(*Net);
    Net->OnEpochPassed = [this](TObject* Sender) { NeuralNetExtendedEpochPassed(Sender); };
  }

  Edit(1).OnChange = [this](TObject*) { Edit1PropertiesChange(); };
  ComboBox1.OnChange = [this](TObject*) { ComboBox1PropertiesChange(); };
  TimeFrameComboBox.OnChange = [this](TObject*) { TimeFrameComboBoxChange(); };
  MarketComboBox.OnChange = [this](TObject*) { MarketComboBoxChange(); };
  DecimalComboBox.OnChange = [this](TObject*) { DecimalComboBoxPropertiesChange(); };

  OpenDialog1.Filter =
      "CSV (Metatrader)|*.CSV|XML (TradeStation)|*.XML|TXT (DealBook360)|*.TXT|SAV (Quorvane)|*.SAV|"
      "All Supported Files|*.CSV;*.XML;*.TXT;*.SAV";
  SaveDialog1.Filter = "SAV (Quorvane)|*.SAV";
  SaveDialog1.DefaultExt = "*.SAV";
  SaveDialog1.OverwritePrompt = false;

  FormCreate();
}

TfrmNeuralNetExtend::~TfrmNeuralNetExtend() {
  for (auto* Net : {NeuralNetExtended.get(), NeuralNetExtended1.get()}) Net->OnEpochPassed = nullptr;
}

void TfrmNeuralNetExtend::SetCaption(std::string Value) {
  if (FCaption == Value) return;
  FCaption = std::move(Value);
  FormChanged.Emit();
}

void TfrmNeuralNetExtend::SetCalculating(bool Value) {
  if (FCalculating == Value) return;
  FCalculating = Value;
  CalculatingChanged.Emit();
}

void TfrmNeuralNetExtend::FormCreate() {
  SumSignal.assign(11, 0.0);
  SumSignal_2.assign(51, 0.0);
  ResetResults();
  ClearButtonClick();
  TimeFrameComboBoxChange();
}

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
  if (FClientHeight == BackgroundHeight && FClientWidth == BackgroundWidth) return;
  FClientHeight = BackgroundHeight;
  FClientWidth = BackgroundWidth;
  FormChanged.Emit();
}

void TfrmNeuralNetExtend::ResetResults() {
  SetClientSizeToBackground();
  for (TLabelState* Text : {&StopLossShortStaticText, &TakeProfitShortStaticText, &StopLossLongStaticText,
                            &TakeProfitLongStaticText, &PredictedPriceShortStaticText, &PredictedPriceLongStaticText,
                            &Label1, &Label2})
    Text->SetCaption("");
  for (TControlState* Control : {static_cast<TControlState*>(&PaintBox1), static_cast<TControlState*>(&PaintBox2),
                                 static_cast<TControlState*>(&Image30), static_cast<TControlState*>(&Image31),
                                 static_cast<TControlState*>(&Image4), static_cast<TControlState*>(&Image5),
                                 static_cast<TControlState*>(&Image20), static_cast<TControlState*>(&Image21)})
    Control->SetVisible(false);
}

void TfrmNeuralNetExtend::TimeFrameComboBoxChange() {
  LoadOptions(TimeFrameComboBox.ItemIndex(), StopLoss, TakeProfit, Decimals, FOptionsFolder);
  // A hand-edited decimals value outside 1 to 4 has no entry in the list: the default 4 is
  // used and shown instead.
  if (Decimals < 1 || Decimals > 4) Decimals = 4;
  StopLossEdit.SetText(IntToStr(StopLoss));
  TakeProfitEdit.SetText(IntToStr(TakeProfit));
  DecimalComboBox.SetItemIndex(Decimals - 1);
  PipFactor = PowerOfTen(Decimals);
}

void TfrmNeuralNetExtend::MarketComboBoxChange() {
  const int Market = MarketComboBox.ItemIndex();
  CurrencyComboBox.SetVisible(!(Market == 2 || Market == 3 || Market == 4));
}

void TfrmNeuralNetExtend::DecimalComboBoxPropertiesChange() {
  Decimals = DecimalComboBox.ItemIndex() + 1;
  PipFactor = PowerOfTen(Decimals);
}

void TfrmNeuralNetExtend::StopLossEditExit() {
  const int Profit = StrToInt(TakeProfitEdit.Text());
  const int Decimal = DecimalComboBox.ItemIndex() + 1;
  const int Loss = StrToInt(StopLossEdit.Text());
  SaveOptions(TimeFrameComboBox.ItemIndex(), Loss, Profit, Decimal, FOptionsFolder);
}

void TfrmNeuralNetExtend::Edit1PropertiesChange() { NotCalculated = true; }

// ---------------------------------------------------------------------------------------
// Results

std::string TfrmNeuralNetExtend::PriceText(double Value) const { return FormatFixed(Value, 4, Decimals); }

void TfrmNeuralNetExtend::ShowSignal(int Kind, TImageState& Picture, TImageState& Badge, TImageState& Mark) {
  if (Kind < SignalKind::Buy || Kind > SignalKind::NoTrade) return;  // unknown kinds keep their pictures
  Picture.SetPicture(PictureOfKind(Kind));
  Badge.SetPicture(PictureOfKind(Kind));
  Mark.SetPicture(PictureOfKind(Kind));
}

namespace {

// The decision shared by both pipelines. Distances are SL and TP pips times Factor.
struct TDecision {
  int Kind = SignalKind::NoTrade;
  double StopLossLevel = 0, TakeProfitLevel = 0;
};

TDecision Decide(float& Buy, float& Sell, double E, double Last, int SL, int TP, int PipFactor, double Factor) {
  TDecision D;
  const double Loss = (SL / static_cast<double>(PipFactor)) * Factor;  // a factor of 1 is exact
  const double Profit = (TP / static_cast<double>(PipFactor)) * Factor;
  if (Sell < Buy) {
    D.Kind = SignalKind::Buy;
    Buy = static_cast<float>(Buy - E);
    Sell = static_cast<float>(Sell + E);
    D.StopLossLevel = Last - Loss;
    D.TakeProfitLevel = Last + Profit;
  } else if (Sell > Buy) {
    D.Kind = SignalKind::Sell;
    Buy = static_cast<float>(Buy + E);
    Sell = static_cast<float>(Sell - E);
    D.StopLossLevel = Last + Loss;
    D.TakeProfitLevel = Last - Profit;
  }
  // A difference of exactly 10 keeps the signal.
  if (std::fabs(static_cast<double>(Buy) - static_cast<double>(Sell)) < 10) D.Kind = SignalKind::NoTrade;
  return D;
}

std::string ProbabilityText(float Buy, float Sell) {
  return "Buy " + FormatFixed(Buy, 0, 2) + "% Sell " + FormatFixed(Sell, 0, 2) + "%";
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The pipelines

TVector TfrmNeuralNetExtend::LearningSeries(const TVector& Prices) {
  if (!CheckBox1.Checked()) return Prices;
  WaveletDecompose(Prices, 2, 2, Decomposition);
  return WaveletSmooth(Decomposition);
}

double TfrmNeuralNetExtend::TrainAndPredict(TNeuralNetExtended& Net, const TVector& Series, int FirstInput,
                                            const char* FilePrefix) {
  // The learning file lives only as long as this call, whatever way it is left.
  ComposeLearningFile(DataMemo, Series);
  const TTemporaryFile LearningFile(WriteTextFileExclusive(DataMemo.Text(), FilePrefix));
  Net.SetSourceFileName(LearningFile.Path());
  Net.LoadLearningData();
  SetUpFields(Net);
  BuildLayers(Net);

  ProgressBar1.SetPosition(0);
  ProgressBar1.SetMax(LearningEpochs);
  Net.StopTeach = false;
  Net.SetContinueTeach(false);
  Net.TeachFromSample();

  // The four newest prices as typed (read again: the fields may have changed meanwhile).
  TVectorFloat Inputs(static_cast<std::size_t>(Net.InputFieldCount()), 0.0);
  for (int i = 0; i < 4 && i < static_cast<int>(Inputs.size()); ++i)
    Inputs[static_cast<std::size_t>(i)] = StrToFloat(Edit(FirstInput + i).Text());
  Net.ComputeForData(Inputs);
  return Net.OutputValue(0);
}

int TfrmNeuralNetExtend::ShowSeriesResult(const TSeriesView& View, const TVector& Chart, double Predicted,
                                          double MaxTestErrorValue, float& Buy, float& Sell) {
  WeighMoves(Chart, View.Weights, Buy, Sell);
  const double Last = StrToFloat(Edit(View.NewestEdit).Text());
  const int SL = StrToInt(StopLossEdit.Text());
  const int TP = StrToInt(TakeProfitEdit.Text());
  const TDecision D = Decide(Buy, Sell, MaxTestErrorValue, Last, SL, TP, PipFactor, View.DistanceFactor);
  View.Picture.SetPicture(PictureOfKind(D.Kind));

  View.Probability.SetCaption(ProbabilityText(Buy, Sell));
  View.Predicted.SetCaption(PriceText(Predicted));
  if (D.Kind != SignalKind::NoTrade) {
    View.StopLoss.SetCaption(PriceText(D.StopLossLevel));
    View.TakeProfit.SetCaption(PriceText(D.TakeProfitLevel));
  }
  ShowSignal(D.Kind, View.Picture, View.Badge, View.Mark);
  for (TControlState* Control : {&View.Chart, static_cast<TControlState*>(&View.HelpMark),
                                 static_cast<TControlState*>(&View.Picture), static_cast<TControlState*>(&View.Mark)})
    Control->SetVisible(true);
  ChartsChanged.Emit();
  return D.Kind;
}

void TfrmNeuralNetExtend::CalculateShortTermSignal() {
  for (int i = 1; i <= 10; ++i)
    if (Edit(i).Text().empty()) {
      ShortTermNoData = true;
      return;
    }
  ShortTermNoData = false;
  TNeuralNetExtended& Net = *NeuralNetExtended;
  Net.ResetNetwork();
  Net.AddLayer(0);  // loading the learning data needs a layer

  ShortTermPrices.assign(10, 0.0);
  for (int i = 0; i < 10; ++i) ShortTermPrices[static_cast<std::size_t>(i)] = StrToFloat(Edit(i + 1).Text());
  ShortTermSeries = LearningSeries(ShortTermPrices);
  const double Predicted = TrainAndPredict(Net, ShortTermSeries, 7, "quorvane-short-");

  SumSignal.assign(ShortTermPrices.begin(), ShortTermPrices.end());
  SumSignal.push_back(Predicted);
  const TSeriesView View{ShortTermWeights, 10, 1.0, Label1, PredictedPriceShortStaticText, StopLossShortStaticText,
                         TakeProfitShortStaticText, Image4, Image7, Image20, Image30, PaintBox1};
  BuySell = ShowSeriesResult(View, SumSignal, Predicted, Net.MaxTestErrorValue(), ShortTermBuy, ShortTermSell);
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
  SumSignal_2.assign(static_cast<std::size_t>(LongTermCount) + 1, 0.0);
  if (FromFile) {
    for (int j = 0; j < LongTermCount; ++j)
      LongTermPrices[static_cast<std::size_t>(j)] = StrToFloat(Memo5[Lines - LongTermCount + j]);
  } else {
    for (int i = 0; i < 10; ++i) LongTermPrices[static_cast<std::size_t>(i)] = StrToFloat(Edit(11 + i).Text());
  }
  LongTermSeries = LearningSeries(LongTermPrices);
  const double Predicted = TrainAndPredict(Net, LongTermSeries, 17, "quorvane-long-");

  std::copy(LongTermPrices.begin(), LongTermPrices.end(), SumSignal_2.begin());
  SumSignal_2.back() = Predicted;
  const TSeriesView View{LongTermWeights, 20, 1.5, Label2, PredictedPriceLongStaticText, StopLossLongStaticText,
                         TakeProfitLongStaticText, Image5, Image8, Image21, Image31, PaintBox2};
  BuySell_2 = ShowSeriesResult(View, SumSignal_2, Predicted, Net.MaxTestErrorValue(), LongTermBuy, LongTermSell);
}

void TfrmNeuralNetExtend::CalculateButtonClick() {
  if (FCalculating) return;
  const int Profit = StrToInt(TakeProfitEdit.Text());
  const int Decimal = DecimalComboBox.ItemIndex() + 1;
  const int Loss = StrToInt(StopLossEdit.Text());
  SaveOptions(TimeFrameComboBox.ItemIndex(), Loss, Profit, Decimal, FOptionsFolder);
  TimeFrameComboBoxChange();
  ResetResults();
  ProgressBar1.SetVisible(true);
  {
    const TFlagScope Running(*this, &TfrmNeuralNetExtend::SetCalculating);
    CalculateShortTermSignal();
    CalculateLongTermSignal();
  }
  ProgressBar1.SetVisible(false);
  SetClientSizeToBackground();
  NotCalculated = false;
}

void TfrmNeuralNetExtend::NeuralNetExtendedEpochPassed(TObject* Sender) {
  if (auto* Net = dynamic_cast<TNeuralNetBP*>(Sender)) ProgressBar1.SetPosition(Net->CurrentEpoch);
  Services().ProcessMessages();
}

}  // namespace qv
