/*
 * Computes one series' signal in plain steps. SignalOfSeries chains them: it shifts the prices
 * below 10 and writes them as learning-file lines, teaches a network on a temporary file, and
 * predicts the next price from the four newest. JudgeSeries then weighs the last ten moves of the
 * chart with a random draw, decides through Decide and SetLevels, and formats texts. The draw
 * comes from the program's stream unless a stream is passed. Network settings such as the error
 * margin come from ConfigureNetwork, which is called separately.
 */
#include "calculator/SignalSteps.h"

#include <algorithm>
#include <cmath>

#include "data/NeuralNetExtended.h"
#include "rtl/Random.h"
#include "rtl/SysUtils.h"
#include "rtl/TextFiles.h"

namespace qv {

namespace {

constexpr double ShiftBound = 10;       // every learnt value lies below it in magnitude
constexpr int LargestShift = 308;       // no double reaches 10^309
constexpr double FieldAlpha = 0.01;     // the Sigmoid slope of every learning field
constexpr int InputCount = 4;           // prices before the one a learning row predicts

// Every field Sigmoid, the last one the output, as both pipelines set them up.
void SetUpFields(TNeuralNetExtended& Net) {
  // Field InputCount is the fifth column ("res"), so fields 0 to 3 stay the inputs.
  Net.Fields(InputCount).SetFieldType(FieldKind::Output);
  for (int f = 0; f <= InputCount; ++f) Net.Fields(f).Alpha = FieldAlpha;
  for (int f = 0; f <= InputCount; ++f) Net.Fields(f).SetNormType(NormKind::Sigmoid);
  for (int f = 0; f <= InputCount; ++f) {
    // The range 0 to 10 matches ShiftBound, the bound DecimalShift brings the learnt values under.
    Net.Fields(f).Max = 10.0;
    Net.Fields(f).Min = 0.0;
  }
}

void BuildLayers(TNeuralNetExtended& Net) {
  Net.ResetNetwork();
  // Four inputs to match the input fields, two hidden layers of four, one output.
  for (int Size : {4, 4, 4, 1}) Net.AddLayer(Size);
}

// Loaded learning data made ready to teach: the fields set up, fresh layers, a fresh run.
void SetUpLearning(TNeuralNetExtended& Net) {
  SetUpFields(Net);
  BuildLayers(Net);
}

std::string ProbabilityText(float Buy, float Sell) {
  // Width 0 and two decimals: 62.43 and 37.57 give "Buy 62.43% Sell 37.57%".
  return "Buy " + FormatFixed(Buy, 0, 2) + "% Sell " + FormatFixed(Sell, 0, 2) + "%";
}

}  // namespace

const char* SignalKindName(int Kind) {
  // Any value other than Buy or Sell, including out-of-range ones, reads "No trade".
  return Kind == SignalKind::Buy ? "Buy" : Kind == SignalKind::Sell ? "Sell" : "No trade";
}

int DecimalShift(std::span<const double> Prices) {
  double Largest = 0;
  for (double Price : Prices) Largest = std::max(Largest, std::fabs(Price));
  int Shift = 0;
  // Largest 150: 150 >= 10 gives shift 1, 150 >= 100 gives shift 2, and 150 < 1000 stops, so the
  // result is 2 (1.5 after shifting). A largest of exactly 10 gives shift 1. NaN compares false
  // and gives 0. LargestShift ends the loop for an infinite price once Bound overflows.
  for (double Bound = ShiftBound; Largest >= Bound && Shift < LargestShift; Bound *= 10) ++Shift;
  return Shift;
}

double ShiftFactor(int Shift) { return std::pow(10.0, Shift); }

int PipFactorOf(int Decimals) { return static_cast<int>(ShiftFactor(Decimals)); }

bool IsUsablePrice(double Value) { return std::isfinite(Value) && std::fabs(Value) <= MaxPrice; }

std::string LevelsWithinMoveNotice(const TSignalSettings& Settings, double Move) {
  const double Factor = Settings.PipFactor();
  // Pips become price units: StopLoss 50 at 4 decimals is 0.005. A distance equal to Move counts
  // as beyond it.
  const bool Loss = Settings.StopLoss / Factor < Move, Profit = Settings.TakeProfit / Factor < Move;
  if (!Loss && !Profit) return {};
  const std::string Levels = Loss && Profit ? "Stop loss and take profit lie" : Loss ? "Stop loss lies" : "Take profit lies";
  // Move shows one decimal more than the prices, trimmed of PriceText's padding.
  return Levels + " within one bar's typical move (" + Trim(PriceText(Move, Settings.Decimals + 1)) + ")";
}

TVector LearningSeries(const TVector& Prices, bool Smooth, TDecomposition& Decomposition) {
  if (!Smooth) return Prices;
  WaveletDecompose(Prices, 2, 2, Decomposition);
  return WaveletSmooth(Decomposition);
}

std::vector<std::string> LearningFileLines(const TVector& Series, int Shift) {
  const double Factor = ShiftFactor(Shift);  // 1 leaves every value as it is
  std::vector<std::string> Lines{"s1\ts2\ts3\ts4\tres"};
  // Each row needs five consecutive values: ten values give six rows, and fewer than five give
  // only the header.
  for (std::size_t i = 0; i + InputCount < Series.size(); ++i) {
    std::string Line;
    for (std::size_t k = 0; k <= InputCount; ++k) {
      if (k) Line += '\t';
      // Width 4 and five decimals, after the shift: 1.5 is written "1.50000".
      Line += FormatFixed(Series[i + k] / Factor, 4, 5);
    }
    Lines.push_back(std::move(Line));
  }
  return Lines;
}

void ConfigureNetwork(TNeuralNetExtended& Net) {
  // Only settings are set here; data, fields and layers come later in TeachLearningFile or
  // PrepareLearning.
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

void TeachLearningFile(TNeuralNetExtended& Net, const std::vector<std::string>& Lines, const char* FilePrefix,
                       const std::function<void()>& BeforeTeach) {
  std::string Text;
  // Lines end in CRLF, including the last one.
  for (const std::string& Line : Lines) Text += Line + "\r\n";
  // The learning file lives only as long as this call, whatever way it is left.
  const TTemporaryFile LearningFile(WriteTextFileExclusive(Text, FilePrefix));
  Net.SetSourceFileName(LearningFile.Path());
  Net.LoadLearningData();
  // Setup follows the load, because the fields it sets are the loaded file's five columns.
  SetUpLearning(Net);
  if (BeforeTeach) BeforeTeach();
  // Cleared before every run, so a stop flag left by an earlier run does not carry over.
  Net.StopTeach = false;
  Net.SetContinueTeach(false);
  Net.TeachFromSample();
}

void PrepareLearning(TNeuralNetExtended& Net, const std::vector<std::string>& Lines) {
  // Same setup as TeachLearningFile, but from memory with no temporary file, and patterns are only
  // prepared rather than taught.
  Net.LoadLearningLines(Lines);
  SetUpLearning(Net);
  Net.StopTeach = false;
  Net.SetContinueTeach(false);
  Net.PreparePatterns();
}

double PredictNext(TNeuralNetExtended& Net, std::span<const double> Newest, int Shift) {
  const double Factor = ShiftFactor(Shift);
  // Sized by the network's input fields and zero-filled: extra Newest values are ignored, and
  // missing ones stay 0.
  TVectorFloat Inputs(static_cast<std::size_t>(Net.InputFieldCount()), 0.0);
  for (std::size_t i = 0; i < Newest.size() && i < Inputs.size(); ++i) Inputs[i] = Newest[i] / Factor;
  Net.ComputeForData(Inputs);
  // Scaled back: with shift 2, an output of 1.5 is 150.
  return Net.OutputValue(0) * Factor;
}

void WeighMoves(const TVector& V, const std::array<int, 10>& Weights, float& Buy, float& Sell) {
  WeighMoves(V, Weights, Buy, Sell, ProgramRandomStream());
}

void WeighMoves(const TVector& V, const std::array<int, 10>& Weights, float& Buy, float& Sell, TRandomStream& Stream) {
  Buy = 0;
  Sell = 0;
  const std::size_t n = V.size();
  // Fewer than eleven values skip the loop, leaving both sides 0 before the draw. Weight k weighs
  // the move from V[n-11+k] to V[n-10+k], so the last weight covers the newest move.
  for (std::size_t k = 0; k < 10 && n >= 11; ++k) {
    const std::size_t i = n - 11 + k;
    // Compared as floats, so values differing only beyond float precision count as unchanged, half
    // to each side.
    const float A = static_cast<float>(V[i]);
    const float B = static_cast<float>(V[i + 1]);
    const int W = Weights[k];
    if (A < B) {
      Buy = static_cast<float>(Buy + W);
    } else if (A > B) {
      Sell = static_cast<float>(Sell + W);
    } else {
      // Halved as double so odd weights split evenly: 5 gives 2.5 to each side.
      Buy = static_cast<float>(Buy + W / 2.0);
      Sell = static_cast<float>(Sell + W / 2.0);
    }
  }
  // One fresh random draw moves both percentages towards each other (or, on a tie, moves
  // buy up and sell down).
  Stream.Randomize();
  const double R = Stream.Random();
  // The draw keeps Buy + Sell unchanged: 70 and 30 with r 0.4 become 69.6 and 30.4.
  if (Buy > Sell) {
    Buy = static_cast<float>(Buy - R);
    Sell = static_cast<float>(Sell + R);
  } else {
    Buy = static_cast<float>(Buy + R);
    Sell = static_cast<float>(Sell - R);
  }
}

TDecision Decide(float Buy, float Sell, double E, double Last, const TSignalSettings& Settings,
                 const TSeriesRule& Rule) {
  TDecision D;
  // Buy 70, Sell 30, E 0.05 gives Buy 69.95, Sell 30.05, a difference of 39.9, and the signal
  // stays Buy. A tie keeps NoTrade and the percentages unchanged.
  if (Sell < Buy) {
    D.Kind = SignalKind::Buy;
    Buy = static_cast<float>(Buy - E);
    Sell = static_cast<float>(Sell + E);
  } else if (Sell > Buy) {
    D.Kind = SignalKind::Sell;
    Buy = static_cast<float>(Buy + E);
    Sell = static_cast<float>(Sell - E);
  }
  SetLevels(D, Last, Settings, Rule);
  // A difference of exactly 10 keeps the signal.
  if (std::fabs(static_cast<double>(Buy) - static_cast<double>(Sell)) < 10) D.Kind = SignalKind::NoTrade;
  D.Buy = Buy;
  D.Sell = Sell;
  return D;
}

void SetLevels(TDecision& Decision, double Last, const TSignalSettings& Settings, const TSeriesRule& Rule) {
  const double PipFactor = Settings.PipFactor();
  // StopLoss 50 at 4 decimals is 0.005; the long-term factor of 1.5 makes it 0.0075.
  const double Loss = (Settings.StopLoss / PipFactor) * Rule.DistanceFactor;  // a factor of 1 is exact
  const double Profit = (Settings.TakeProfit / PipFactor) * Rule.DistanceFactor;
  // Reset first, so NoTrade leaves both levels at 0.
  Decision.StopLossLevel = 0;
  Decision.TakeProfitLevel = 0;
  if (Decision.Kind == SignalKind::Buy) {
    // Last 1.2000, Loss 0.005 and Profit 0.01 give stop 1.1950 and profit 1.2100 for Buy; Sell
    // mirrors them.
    Decision.StopLossLevel = Last - Loss;
    Decision.TakeProfitLevel = Last + Profit;
  } else if (Decision.Kind == SignalKind::Sell) {
    Decision.StopLossLevel = Last + Loss;
    Decision.TakeProfitLevel = Last - Profit;
  }
}

std::string PriceText(double Value, int Decimals) { return FormatFixed(Value, 4, Decimals); }

TResultTexts ResultTexts(const TDecision& Decision, double Predicted, int Decimals) {
  TResultTexts Texts;
  Texts.Probability = ProbabilityText(Decision.Buy, Decision.Sell);
  Texts.Predicted = PriceText(Predicted, Decimals);
  // NoTrade leaves both level texts empty.
  if (Decision.Kind != SignalKind::NoTrade) {
    Texts.StopLoss = PriceText(Decision.StopLossLevel, Decimals);
    Texts.TakeProfit = PriceText(Decision.TakeProfitLevel, Decimals);
  }
  return Texts;
}

TSeriesJudgement JudgeSeries(const TVector& Chart, double E, double Last, const TSignalSettings& Settings,
                             const TSeriesRule& Rule) {
  return JudgeSeries(Chart, E, Last, Settings, Rule, ProgramRandomStream());
}

TSeriesJudgement JudgeSeries(const TVector& Chart, double E, double Last, const TSignalSettings& Settings,
                             const TSeriesRule& Rule, TRandomStream& Stream) {
  float Buy = 0, Sell = 0;
  WeighMoves(Chart, Rule.Weights, Buy, Sell, Stream);
  TSeriesJudgement J;
  J.Decision = Decide(Buy, Sell, E, Last, Settings, Rule);
  // In SignalOfSeries, Chart.back() is the predicted price.
  J.Texts = ResultTexts(J.Decision, Chart.back(), Settings.Decimals);
  return J;
}

TSeriesSignal SignalOfSeries(TNeuralNetExtended& Net, const TVector& Prices, const TSignalSettings& Settings,
                             const TSeriesRule& Rule) {
  TDecomposition Decomposition;
  // The shift is taken from the raw prices and applied to the learnt series, smoothed or not.
  const int Shift = DecimalShift(Prices);
  TeachLearningFile(Net, LearningFileLines(LearningSeries(Prices, Settings.Smooth, Decomposition), Shift),
                    "quorvane-series-");
  TSeriesSignal Signal;
  const std::span<const double> All(Prices);
  // The newest four raw prices, not smoothed ones, are the prediction inputs; Prices needs at
  // least InputCount values.
  Signal.Predicted = PredictNext(Net, All.subspan(All.size() - InputCount), Shift);
  Signal.Chart = Prices;
  Signal.Chart.push_back(Signal.Predicted);
  // E is the network's MaxTestErrorValue, which ConfigureNetwork sets to 0.05. Last is the newest
  // real price, not the prediction.
  Signal.Judgement = JudgeSeries(Signal.Chart, Net.MaxTestErrorValue(), Prices.back(), Settings, Rule);
  return Signal;
}

}  // namespace qv
