// The steps of a signal that need no control: plain functions of a price series and the
// settings. The calculator window calls them for each of its two series; a walk-forward
// backtest calling the same functions for every bar computes its signals in exactly the
// window's way.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/WavUtils.h"

namespace qv {

class TNeuralNetExtended;
class TRandomStream;

/// The result of one series, stored unchanged in signal data files.
namespace SignalKind {
inline constexpr int Buy = 0;
inline constexpr int Sell = 1;
inline constexpr int NoTrade = 2;
}  // namespace SignalKind

/// The name of a signal kind as the user reads it: "Buy", "Sell", "No trade".
const char* SignalKindName(int Kind);

inline constexpr int LearningEpochs = 10000;  // epochs of every teaching run

/// Move weights of the short-term and long-term series (each adds up to 100).
inline constexpr std::array<int, 10> ShortTermWeights = {1, 1, 2, 3, 5, 8, 10, 15, 30, 25};
inline constexpr std::array<int, 10> LongTermWeights = {1, 2, 3, 4, 5, 10, 15, 20, 25, 15};

/// What tells the two series of a window apart once their prices are known.
struct TSeriesRule {
  std::array<int, 10> Weights;  // weights of the ten moves up to the prediction
  double DistanceFactor;        // stop-loss and take-profit distances are multiplied by it
};
inline constexpr TSeriesRule ShortTermRule{ShortTermWeights, 1.0};
inline constexpr TSeriesRule LongTermRule{LongTermWeights, 1.5};

/// The pip factor of prices with Decimals decimals: 10 to that power, as a whole number.
int PipFactorOf(int Decimals);

/// The settings a signal is computed with, as a window's fields give them.
struct TSignalSettings {
  int StopLoss = 0;       // stop loss in pips
  int TakeProfit = 0;     // take profit in pips
  int Decimals = 4;       // decimals of the prices and the result texts
  bool Smooth = false;    // learn from the wavelet-smoothed series instead of the prices
  /// 10 to the power Decimals: a distance in pips divided by it is in price units.
  int PipFactor() const { return PipFactorOf(Decimals); }
};

/// The largest price in magnitude that any market quotes; a price beyond it, or one that is not
/// finite, is refused as a typing or file error rather than computed with.
inline constexpr double MaxPrice = 1e9;
/// Whether Value can be a market's price (finite, within MaxPrice).
bool IsUsablePrice(double Value);

// ---- Learning data ---------------------------------------------------------------------

/// The power of ten by which the decimal point of a series is shifted before it is learnt:
/// the smallest that brings every price below 10 in magnitude, so that the normalisation of
/// the learning fields keeps its resolution for prices of any size. 0 for a series already
/// below 10, which is then learnt exactly as it stands. The smallest such power loses no
/// digit to the five decimals of the learning file where the prices have few enough.
int DecimalShift(std::span<const double> Prices);
/// 10 to the power Shift.
double ShiftFactor(int Shift);

/// The series a network learns: the prices, or with Smooth their wavelet smoothing (order 2,
/// two levels), whose decomposition is left in Decomposition.
TVector LearningSeries(const TVector& Prices, bool Smooth, TDecomposition& Decomposition);

/// The lines of the learning file of a series: a header, then for every run of five values
/// the four inputs and the value that followed, each divided by 10^Shift and written "%4.5f".
std::vector<std::string> LearningFileLines(const TVector& Series, int Shift);

// ---- Network ---------------------------------------------------------------------------

/// Gives a network the settings of the calculator's networks: 10 000 epochs, teach rate 0.1,
/// momentum 0.9, every row taught, no stop criterion.
void ConfigureNetwork(TNeuralNetExtended& Net);

/// Teaches a network a learning file: writes the lines to a fresh temporary file (removed
/// again before this returns, whatever way), loads it, makes the last field the output and
/// every field Sigmoid with Alpha 0.01, builds the layers 4, 4, 4 and 1 with fresh weights,
/// runs BeforeTeach (if given) and teaches. The network needs a layer before the file is
/// loaded.
void TeachLearningFile(TNeuralNetExtended& Net, const std::vector<std::string>& Lines, const char* FilePrefix,
                       const std::function<void()>& BeforeTeach = {});

/// Loads the lines of a learning file into a network and makes it ready to be taught as
/// TeachLearningFile teaches it (the same fields, layers and patterns), without teaching:
/// a batch job taken from it then (TeachJobOf) teaches it as TeachFromSample would.
void PrepareLearning(TNeuralNetExtended& Net, const std::vector<std::string>& Lines);

/// The price a taught network predicts after the four newest prices (oldest first), shifted
/// by Shift for the network and back again for the result.
double PredictNext(TNeuralNetExtended& Net, std::span<const double> Newest, int Shift);

// ---- Judging a series ------------------------------------------------------------------

/// Weighs the ten moves between the last eleven values of V (at least 11): a rise counts for
/// buy, a fall for sell, an unchanged value half for each, on 32-bit values; then one fresh
/// random draw r moves both percentages towards each other (on a tie buy up, sell down).
void WeighMoves(const TVector& V, const std::array<int, 10>& Weights, float& Buy, float& Sell);
/// As above, with r drawn from Stream instead of the program's stream.
void WeighMoves(const TVector& V, const std::array<int, 10>& Weights, float& Buy, float& Sell, TRandomStream& Stream);

/// The decision on a series and its levels.
struct TDecision {
  int Kind = SignalKind::NoTrade;
  float Buy = 0, Sell = 0;        // the percentages after the adjustment by the error margin
  double StopLossLevel = 0;       // computed for Buy and Sell, 0 otherwise
  double TakeProfitLevel = 0;
};

/// Decides on weighed percentages: the larger side wins and is lowered by E while the other
/// is raised by E; the levels lie the rule's distances from Last. A difference below 10
/// after the adjustment (or a tie) is NoTrade; a difference of exactly 10 keeps the signal.
TDecision Decide(float Buy, float Sell, double E, double Last, const TSignalSettings& Settings,
                 const TSeriesRule& Rule);
/// The levels of a decision's kind, the rule's distances from Last (0 for NoTrade).
void SetLevels(TDecision& Decision, double Last, const TSignalSettings& Settings, const TSeriesRule& Rule);

/// What a window shows of a series' result.
struct TResultTexts {
  std::string Probability;  // "Buy 62.43% Sell 37.57%"
  std::string Predicted;    // the predicted price, "%4.<Decimals>f"
  std::string StopLoss;     // the levels in the same format, empty for NoTrade
  std::string TakeProfit;
};

/// A price as the result texts show it: "%4.<Decimals>f".
std::string PriceText(double Value, int Decimals);
/// The texts of a decision and its prediction.
TResultTexts ResultTexts(const TDecision& Decision, double Predicted, int Decimals);

/// The judgement of a series whose chart (prices, then the prediction) is known: the moves
/// weighed, the decision with E as error margin and Last as newest price, and its texts.
struct TSeriesJudgement {
  TDecision Decision;
  TResultTexts Texts;
};
TSeriesJudgement JudgeSeries(const TVector& Chart, double E, double Last, const TSignalSettings& Settings,
                             const TSeriesRule& Rule);
/// As above, with the draw of the weighing taken from Stream.
TSeriesJudgement JudgeSeries(const TVector& Chart, double E, double Last, const TSignalSettings& Settings,
                             const TSeriesRule& Rule, TRandomStream& Stream);

/// One plain line telling that the stop loss or take profit of Settings (at the short-term
/// distances, the nearer ones) lies within Move, the typical move of one bar, so that a single
/// bar may reach it: "Stop loss and take profit lie within one bar's typical move (0.960)";
/// empty when both lie beyond it.
std::string LevelsWithinMoveNotice(const TSignalSettings& Settings, double Move);

// ---- The whole signal ------------------------------------------------------------------

/// The signal of a series of prices (oldest first, at least 10), computed as a window
/// computes it whose newest four prices are the inputs of the prediction.
struct TSeriesSignal {
  TVector Chart;            // the prices, then the predicted price
  double Predicted = 0;
  TSeriesJudgement Judgement;
};
TSeriesSignal SignalOfSeries(TNeuralNetExtended& Net, const TVector& Prices, const TSignalSettings& Settings,
                             const TSeriesRule& Rule);

}  // namespace qv
