#include "backtest/Backtest.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

namespace qv {

namespace {

const char* const STooShort = "No bar to test: the history holds %d prices, and a backtest needs at least %d.";
const char* const SEmptyRange = "No bar to test from bar %d to bar %d.";
const char* const STrainingFailed = "Bar %d, %s: %s";

// Bars whose signals are taught together: their inputs stay small, and the trainings fill
// the batch teacher's lanes many times over.
constexpr int BlockBars = 512;

TSignalSettings SignalSettingsOf(const TBacktestSettings& S) {
  TSignalSettings Signal;
  Signal.StopLoss = S.StopLoss;
  Signal.TakeProfit = S.TakeProfit;
  Signal.Decimals = S.Decimals;
  Signal.PipFactor = PipFactorOf(S.Decimals);
  return Signal;
}

// A close as the Load command writes it into a price field, read back as Calculate reads it.
double FieldPrice(const THistory& History, int Bar, int Decimals) {
  return StrToFloat(PriceText(History.Bars[static_cast<std::size_t>(Bar)].Close, Decimals));
}

// The direction of the move into Bar: Buy up, Sell down, NoTrade unchanged or no move yet.
int LastMoveKind(const std::vector<TBar>& Bars, int Bar) {
  if (Bar < 1) return SignalKind::NoTrade;
  const double Now = Bars[static_cast<std::size_t>(Bar)].Close;
  const double Before = Bars[static_cast<std::size_t>(Bar) - 1].Close;
  return Now > Before ? SignalKind::Buy : Now < Before ? SignalKind::Sell : SignalKind::NoTrade;
}

// The signal a consensus of trainings gives at a bar, or the error of the first that failed.
TBarSignal SignalOf(std::span<const TTraining> Trainings, int Bar, const char* Series, double Last,
                    const TSignalSettings& Settings, const TSeriesRule& Rule) {
  for (const TTraining& T : Trainings) {
    if (!T.Error) continue;
    try {
      std::rethrow_exception(T.Error);
    } catch (const Exception& E) {
      throw Exception(FormatMessage(STrainingFailed, {std::to_string(Bar), Series, E.Message()}));
    }
  }
  const TConsensus C = ConsensusOf(Trainings);
  const TDecision D = ConsensusDecision(C, Last, Settings, Rule);
  TBarSignal S;
  S.Kind = D.Kind;
  S.Buy = D.Buy;
  S.Sell = D.Sell;
  S.Predicted = C.Predicted;
  S.StopLoss = D.StopLossLevel;
  S.TakeProfit = D.TakeProfitLevel;
  S.Count = C.Count;
  return S;
}

}  // namespace

std::uint64_t BarSeed(std::uint64_t Seed, int Bar, int Run) {
  return MixSeed(Seed, static_cast<std::uint64_t>(Bar), static_cast<std::uint64_t>(Run));
}

TBacktestSettings ResolveRange(const TBacktestSettings& Settings, int Bars) {
  TBacktestSettings S = Settings;
  S.Runs = std::max(1, S.Runs);
  S.Horizon = std::max(1, S.Horizon);
  if (Bars < SeriesLength + 1) throw Exception(FormatMessage(STooShort, {std::to_string(Bars), std::to_string(SeriesLength + 1)}));
  S.From = std::max(S.From, SeriesLength);
  S.To = S.To <= 0 ? Bars - 1 : std::min(S.To, Bars);
  if (S.From > S.To) throw Exception(FormatMessage(SEmptyRange, {std::to_string(S.From), std::to_string(S.To)}));
  return S;
}

TBacktestResult ScoreBacktest(const THistory& History, const TBacktestSettings& Settings,
                              const std::vector<TBarSignal>& Short, const std::vector<TBarSignal>& Long) {
  const int Count = static_cast<int>(History.Bars.size());
  TBacktestResult R;
  R.Settings = ResolveRange(Settings, Count);
  R.HistoryBars = Count;
  R.Fills = History.Fills();
  const int First = R.Settings.From - 1, Last = R.Settings.To - 1;
  if (Short.size() != static_cast<std::size_t>(Last - First + 1) || Long.size() != Short.size())
    throw Exception("The signals do not match the bars of the backtest.");

  const TSignalSettings Signal = SignalSettingsOf(R.Settings);
  const TTradeRules Rules{R.Settings.Horizon, R.Settings.Spread, Signal.PipFactor, R.Fills};
  const std::span<const TBar> Bars(History.Bars);
  struct TSeriesScore {
    const TSeriesRule& Rule;
    TStrategyScore Signal, LastMove, AlwaysBuy;
    TPairedStats VsLastMove{}, VsAlwaysBuy{};
    double PredictionError = 0, NoChangeError = 0;  // sums of pips over the bars with a next close
    int Predictions = 0;
  };
  TSeriesScore Scores[2] = {{ShortTermRule, {First, Count - 1}, {First, Count - 1}, {First, Count - 1}},
                            {LongTermRule, {First, Count - 1}, {First, Count - 1}, {First, Count - 1}}};

  R.Bars.reserve(Short.size());
  for (int t = First; t <= Last; ++t) {
    const std::size_t i = static_cast<std::size_t>(t - First);
    TBacktestBar B;
    B.Bar = t + 1;
    B.Close = Bars[static_cast<std::size_t>(t)].Close;
    B.Short = Short[i];
    B.Long = Long[i];
    const double Newest = FieldPrice(History, t, R.Settings.Decimals);
    for (int s = 0; s < 2; ++s) {
      TSeriesScore& Score = Scores[s];
      const TBarSignal& Sig = s == 0 ? B.Short : B.Long;
      const TDirection Direction = DirectionOf(Bars, t, Sig.Kind);
      const TTrade Trade = ScoreTrade(Bars, t, Sig.Kind, Sig.StopLoss, Sig.TakeProfit, Rules);
      Score.Signal.Add(Sig.Kind, Direction, Trade);
      (s == 0 ? B.ShortDirection : B.LongDirection) = Direction;
      (s == 0 ? B.ShortTrade : B.LongTrade) = Trade;
      // The baselines trade with the levels Calculate would set for their kinds.
      for (const auto& [Kind, Baseline, Paired] :
           {std::tuple{LastMoveKind(History.Bars, t), &Score.LastMove, &Score.VsLastMove},
            std::tuple{static_cast<int>(SignalKind::Buy), &Score.AlwaysBuy, &Score.VsAlwaysBuy}}) {
        TDecision D;
        D.Kind = Kind;
        SetLevels(D, Newest, Signal, Score.Rule);
        const TDirection BaselineDirection = DirectionOf(Bars, t, Kind);
        Baseline->Add(Kind, BaselineDirection, ScoreTrade(Bars, t, Kind, D.StopLossLevel, D.TakeProfitLevel, Rules));
        Paired->Add(Direction, BaselineDirection);
      }
      // The predicted price against the next close, beside predicting no change.
      if (t + 1 < Count) {
        const double Next = Bars[static_cast<std::size_t>(t) + 1].Close;
        Score.PredictionError += std::fabs(Sig.Predicted - Next) * Signal.PipFactor;
        Score.NoChangeError += std::fabs(B.Close - Next) * Signal.PipFactor;
        ++Score.Predictions;
      }
    }
    R.Bars.push_back(B);
  }
  for (int s = 0; s < 2; ++s) {
    TSeriesReport& Report = s == 0 ? R.Short : R.Long;
    Report.Signal = Scores[s].Signal.Report();
    Report.LastMove = Scores[s].LastMove.Report();
    Report.AlwaysBuy = Scores[s].AlwaysBuy.Report();
    Report.Verdict = VerdictOf(Report.Signal.Stats, Scores[s].VsLastMove, Scores[s].VsAlwaysBuy);
    if (Scores[s].Predictions > 0) {
      Report.PredictionError = Scores[s].PredictionError / Scores[s].Predictions;
      Report.NoChangeError = Scores[s].NoChangeError / Scores[s].Predictions;
    }
  }
  return R;
}

TBacktestResult RescoreBacktest(const THistory& History, const TBacktestResult& Result, double Spread, int Horizon) {
  TBacktestSettings Settings = Result.Settings;
  Settings.Spread = Spread >= 0 ? Spread : 0;
  Settings.Horizon = Horizon >= 1 ? Horizon : 1;
  std::vector<TBarSignal> Short, Long;
  Short.reserve(Result.Bars.size());
  Long.reserve(Result.Bars.size());
  for (const TBacktestBar& B : Result.Bars) {
    Short.push_back(B.Short);
    Long.push_back(B.Long);
  }
  return ScoreBacktest(History, Settings, Short, Long);
}

std::optional<TBacktestResult> TBacktest::Run(const THistory& History, const TBacktestSettings& Settings,
                                              std::stop_token Stop) {
  TBacktestSettings S = ResolveRange(Settings, static_cast<int>(History.Bars.size()));
  if (!S.Seed) {
    TRandomStream Clock;  // not repeatable: its first reseed takes the clock
    S.Seed = DrawSeed(Clock);
  }
  const TSignalSettings Signal = SignalSettingsOf(S);
  const int First = S.From - 1, Last = S.To - 1;
  FBatch.SetThreadCount(S.Threads);
  FBatch.ResetProgress(static_cast<long long>(Last - First + 1) * 2 * S.Runs * LearningEpochs);

  std::vector<TBarSignal> Short, Long;
  Short.reserve(static_cast<std::size_t>(Last - First + 1));
  Long.reserve(Short.capacity());
  std::vector<TSeriesInput> Inputs;
  std::vector<TTrainingTask> Tasks;
  const auto Runs = static_cast<std::size_t>(S.Runs);
  for (int Start = First; Start <= Last; Start += BlockBars) {
    const int End = std::min(Last, Start + BlockBars - 1);
    Inputs.assign(static_cast<std::size_t>(End - Start + 1) * 2, {});
    Tasks.clear();
    for (int t = Start; t <= End; ++t) {
      TSeriesInput& ShortInput = Inputs[static_cast<std::size_t>(t - Start) * 2];
      TSeriesInput& LongInput = Inputs[static_cast<std::size_t>(t - Start) * 2 + 1];
      // The short-term series: the ten closes as the price fields hold them. The long-term
      // one: up to 50 closes of the loaded list as they stand. Both predict from the four
      // newest price fields, and their levels count from the newest.
      for (int i = t - SeriesLength + 1; i <= t; ++i) ShortInput.Prices.push_back(FieldPrice(History, i, S.Decimals));
      for (int i = std::max(0, t - LongTermLength + 1); i <= t; ++i)
        LongInput.Prices.push_back(History.Bars[static_cast<std::size_t>(i)].Close);
      for (int k = 0; k < 4; ++k) ShortInput.Newest[static_cast<std::size_t>(k)] = ShortInput.Prices[6 + static_cast<std::size_t>(k)];
      ShortInput.Last = ShortInput.Prices.back();
      LongInput.Newest = ShortInput.Newest;
      LongInput.Last = ShortInput.Last;
      ShortInput.Settings = LongInput.Settings = Signal;
      ShortInput.Rule = &ShortTermRule;
      LongInput.Rule = &LongTermRule;
      for (std::size_t k = 0; k < Runs; ++k) {
        const std::uint64_t Seed = BarSeed(*S.Seed, t + 1, static_cast<int>(k));
        Tasks.push_back({&ShortInput, TrainingStream(Seed)});
        Tasks.push_back({&LongInput, TrainingStream(Seed, ReseedsPerSignal)});
      }
    }
    const std::optional<std::vector<TTraining>> Trainings = FBatch.Train(Tasks, Stop);
    if (!Trainings) return std::nullopt;
    std::vector<TTraining> Of(Runs);
    for (int t = Start; t <= End; ++t) {
      const std::size_t Base = static_cast<std::size_t>(t - Start) * 2 * Runs;
      for (int s = 0; s < 2; ++s) {
        for (std::size_t k = 0; k < Runs; ++k) Of[k] = (*Trainings)[Base + 2 * k + static_cast<std::size_t>(s)];
        const TSeriesInput& Input = Inputs[static_cast<std::size_t>(t - Start) * 2 + static_cast<std::size_t>(s)];
        (s == 0 ? Short : Long)
            .push_back(SignalOf(Of, t + 1, s == 0 ? "short term" : "long term", Input.Last, Signal, *Input.Rule));
      }
    }
  }
  if (Stop.stop_requested()) return std::nullopt;
  return ScoreBacktest(History, S, Short, Long);
}

double TBacktest::Progress() const {
  const long long Total = FBatch.EpochsTotal();
  return Total > 0 ? std::min(1.0, static_cast<double>(FBatch.EpochsDone()) / static_cast<double>(Total)) : 0.0;
}

}  // namespace qv
