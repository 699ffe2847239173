/*
 * Runs the walk-forward backtest and scores its signals. RunMany resolves each job's range with
 * ResolveRange and lists every tested bar of every history in one flat list. It hands slices of
 * that list to TeachBars on the shared FBatch and collects each bar's short and long signal per
 * history. ScoreBacktest then trades each signal and two baselines bar by bar and folds the
 * results into the reports. Run is RunMany with one job, and RescoreBacktest sends a result's
 * stored signals back through ScoreBacktest with a new spread and horizon; bar numbers in settings
 * and results count from 1, loop indices from 0.
 */
#include "backtest/Backtest.h"

#include "backtest/BarTeaching.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

namespace qv {

namespace {

const char* const STooShort = "No bar to test: the history holds %d prices, and a backtest needs at least %d.";
const char* const SEmptyRange = "No bar to test from bar %d to bar %d.";
const char* const SBadLevel = "The %s of a backtest must be 1 pip or more, not %d.";
const char* const SBadSpread = "The spread of a backtest must be a number of pips, 0 or more.";
const char* const SBadHorizon = "The horizon of a backtest must be 1 bar or more, not %d.";
// The direction of the move into Bar: Buy up, Sell down, NoTrade unchanged or no move yet.
int LastMoveKind(const std::vector<TBar>& Bars, int Bar) {
  // Bar 0 has no earlier close, so the Last move baseline stays out of the market there.
  if (Bar < 1) return SignalKind::NoTrade;
  const double Now = Bars[static_cast<std::size_t>(Bar)].Close;
  const double Before = Bars[static_cast<std::size_t>(Bar) - 1].Close;
  return Now > Before ? SignalKind::Buy : Now < Before ? SignalKind::Sell : SignalKind::NoTrade;
}

}  // namespace

// Bar counts from 1, as TBarTask::Key does in RunMany, so TeachBars' MixSeed(Seed, Key, k) for
// training k equals this value and a Calculate with it can repeat that training.
std::uint64_t BarSeed(std::uint64_t Seed, int Bar, int Run) {
  return MixSeed(Seed, static_cast<std::uint64_t>(Bar), static_cast<std::uint64_t>(Run));
}

TBacktestSettings ResolveRange(const TBacktestSettings& Settings, int Bars) {
  TBacktestSettings S = Settings;
  // Runs below 1 count as one training, so the slicing and the progress total in RunMany never see
  // 0.
  S.Runs = std::max(1, S.Runs);
  // Levels at the entry price or behind it, or a spread that is no cost, mean no trade at all.
  for (const auto& [Name, Pips] : {std::pair{"stop loss", S.StopLoss}, std::pair{"take profit", S.TakeProfit}})
    if (Pips < 1) throw Exception(FormatMessage(SBadLevel, {Name, std::to_string(Pips)}));
  // The isfinite test also turns away NaN, which the comparison with 0 alone would let through.
  if (!std::isfinite(S.Spread) || S.Spread < 0) throw Exception(SBadSpread);
  if (S.Horizon < 1) throw Exception(FormatMessage(SBadHorizon, {std::to_string(S.Horizon)}));
  // The history needs at least one bar past SeriesLength, so that the default range below still
  // holds bar SeriesLength, which then has a later close.
  if (Bars < SeriesLength + 1) throw Exception(FormatMessage(STooShort, {std::to_string(Bars), std::to_string(SeriesLength + 1)}));
  // An earlier From is raised to SeriesLength, the first bar at which both input series are
  // complete.
  S.From = std::max(S.From, SeriesLength);
  // With To 0 on 100 bars, To becomes 99 and bar 100 is left out, as it has no next close; a given
  // To of 150 is cut to 100, the last bar, which is then scored without a next close.
  S.To = S.To <= 0 ? Bars - 1 : std::min(S.To, Bars);
  // Reached when a given From lies past To, or a given To lies before SeriesLength.
  if (S.From > S.To) throw Exception(FormatMessage(SEmptyRange, {std::to_string(S.From), std::to_string(S.To)}));
  return S;
}

TBacktestResult ScoreBacktest(const THistory& History, const TBacktestSettings& Settings,
                              const std::vector<TBarSignal>& Short, const std::vector<TBarSignal>& Long) {
  const int Count = static_cast<int>(History.Bars.size());
  TBacktestResult R;
  // ResolveRange raises the same errors here, so hand-set signals are checked like those of a run.
  R.Settings = ResolveRange(Settings, Count);
  R.HistoryBars = Count;
  R.Fills = History.Fills();
  // First and Last are 0-based indices into History.Bars; Short and Long must hold one signal per
  // index from First to Last.
  const int First = R.Settings.From - 1, Last = R.Settings.To - 1;
  if (Short.size() != static_cast<std::size_t>(Last - First + 1) || Long.size() != Short.size())
    throw Exception("The signals do not match the bars of the backtest.");

  // The backtest's levels and decimals as signal settings, which give the pip factor and the
  // baselines' levels.
  const TSignalSettings Signal = SignalSettingsOf(R.Settings);
  // Every trade, of the signal or of a baseline, is scored with this same horizon, spread, pip
  // factor and fill rule.
  const TTradeRules Rules{R.Settings.Horizon, R.Settings.Spread, Signal.PipFactor(), R.Fills};
  const std::span<const TBar> Bars(History.Bars);
  struct TSeriesScore {
    const TSeriesRule& Rule;
    TStrategyScore Signal, LastMove, AlwaysBuy;
    TPairedStats VsLastMove{}, VsAlwaysBuy{};
    double PredictionError = 0, NoChangeError = 0;  // sums of pips over the bars with a next close
    int Predictions = 0;
  };
  // Index 0 scores the short-term series under its rule and index 1 the long-term one; each of the
  // three strategy scores is built from First and the history's last index.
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
    // The newest close passed through FieldValue with the backtest's decimals; SetLevels places
    // the baselines' levels around it.
    const double Newest = FieldValue(Bars[static_cast<std::size_t>(t)].Close, R.Settings.Decimals);
    for (int s = 0; s < 2; ++s) {
      TSeriesScore& Score = Scores[s];
      const TBarSignal& Sig = s == 0 ? B.Short : B.Long;
      // How the next close went for the signal's kind; it is stored with the bar and paired below
      // with each baseline's direction.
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
        // Each baseline gets the levels SetLevels gives its own kind under this series' rule, not
        // the signal's levels.
        SetLevels(D, Newest, Signal, Score.Rule);
        const TDirection BaselineDirection = DirectionOf(Bars, t, Kind);
        Baseline->Add(Kind, BaselineDirection, ScoreTrade(Bars, t, Kind, D.StopLossLevel, D.TakeProfitLevel, Rules));
        // The paired stats set the signal's direction beside the baseline's on the same bar;
        // VerdictOf reads them.
        Paired->Add(Direction, BaselineDirection);
      }
      // The predicted price against the next close, beside predicting no change.
      if (t + 1 < Count) {
        // Only bars with a later close count here: a To cut to the history's last bar adds a bar
        // without one.
        const double Next = Bars[static_cast<std::size_t>(t) + 1].Close;
        // Errors are in pips: with 4 decimals the pip factor is 10 000, so a predicted 1.1005
        // against a next close of 1.1000 adds 5.
        Score.PredictionError += std::fabs(Sig.Predicted - Next) * Signal.PipFactor();
        Score.NoChangeError += std::fabs(B.Close - Next) * Signal.PipFactor();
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
    // When no bar had a next close, both errors stay empty instead of dividing by zero.
    if (Scores[s].Predictions > 0) {
      Report.PredictionError = Scores[s].PredictionError / Scores[s].Predictions;
      Report.NoChangeError = Scores[s].NoChangeError / Scores[s].Predictions;
    }
  }
  return R;
}

TBacktestResult RescoreBacktest(const THistory& History, const TBacktestResult& Result, double Spread, int Horizon) {
  TBacktestSettings Settings = Result.Settings;
  // Unlike ResolveRange, which raises on these, a negative or NaN spread becomes 0 here and a
  // horizon below 1 becomes 1.
  Settings.Spread = Spread >= 0 ? Spread : 0;
  Settings.Horizon = Horizon >= 1 ? Horizon : 1;
  std::vector<TBarSignal> Short, Long;
  Short.reserve(Result.Bars.size());
  Long.reserve(Result.Bars.size());
  // The stored signals are replayed in bar order, which matches the range in Result.Settings that
  // ScoreBacktest resolves again.
  for (const TBacktestBar& B : Result.Bars) {
    Short.push_back(B.Short);
    Long.push_back(B.Long);
  }
  return ScoreBacktest(History, Settings, Short, Long);
}

std::optional<TBacktestResult> TBacktest::Run(const THistory& History, const TBacktestSettings& Settings,
                                              std::stop_token Stop) {
  // A bad setting or too-short history raises here, before the batch is set up; resolving these
  // settings again in RunMany leaves them as they are.
  const TBacktestJob Job{&History, ResolveRange(Settings, static_cast<int>(History.Bars.size()))};
  std::optional<std::vector<TBacktestOutcome>> Outcomes = RunMany({&Job, 1}, Stop);
  if (!Outcomes) return std::nullopt;
  TBacktestOutcome& Outcome = Outcomes->front();
  // A failed training or scoring of the single history is raised to the caller.
  if (Outcome.Error) std::rethrow_exception(Outcome.Error);
  return std::move(Outcome.Result);
}

std::optional<std::vector<TBacktestOutcome>> TBacktest::RunMany(std::span<const TBacktestJob> Jobs,
                                                                std::stop_token Stop) {
  std::vector<TBacktestOutcome> Outcomes(Jobs.size());
  // Each history's range and seed; a history that cannot be tested has its error.
  std::vector<TBacktestSettings> Resolved(Jobs.size());
  struct TBarOf {
    std::size_t Job;
    int T;
  };
  std::vector<TBarOf> Bars;
  TRandomStream Clock;  // fresh seeds where none is given: its first reseed takes the clock
  long long Trainings = 0;
  // Bars are queued in job order and bar order; the signal loop below relies on this order to give
  // each signal back to its history.
  for (std::size_t j = 0; j < Jobs.size(); ++j) {
    try {
      Resolved[j] = ResolveRange(Jobs[j].Settings, static_cast<int>(Jobs[j].History->Bars.size()));
    } catch (...) {
      Outcomes[j].Error = std::current_exception();
      continue;
    }
    TBacktestSettings& S = Resolved[j];
    // A drawn seed is kept in the resolved settings, so the result reports it and a rerun with it
    // repeats the teaching.
    if (!S.Seed) S.Seed = DrawSeed(Clock);
    for (int t = S.From - 1; t <= S.To - 1; ++t) Bars.push_back({j, t});
    // Each bar trains both series Runs times: 100 bars at 3 runs are 600 trainings, and the
    // progress total multiplies that by LearningEpochs.
    Trainings += static_cast<long long>(S.To - S.From + 1) * 2 * S.Runs;
  }
  // The thread count comes from the first job even when that job failed to resolve; with no jobs
  // it is 0.
  FBatch.SetThreadCount(Jobs.empty() ? 0 : Jobs.front().Settings.Threads);
  FBatch.ResetProgress(Trainings * LearningEpochs);

  // Every bar of every history in one stream of work, so that small histories fill the lanes
  // together. The trainings of all bars of a slice share one run count: a slice holds bars
  // of one run count only.
  std::vector<std::vector<TBarSignal>> Short(Jobs.size()), Long(Jobs.size());
  for (std::size_t First = 0; First < Bars.size();) {
    const int Runs = Resolved[Bars[First].Job].Runs;
    std::size_t End = First;
    while (End < Bars.size() && Resolved[Bars[End].Job].Runs == Runs) ++End;
    const auto Fill = [&](std::size_t i, TBarTask& Task) {
      const TBarOf& Of = Bars[First + i];
      const TBacktestSettings& S = Resolved[Of.Job];
      // TeachBars calls Fill with the index within the slice; Bars[First + i] turns it back into
      // the job and the bar.
      SetBarInputs(*Jobs[Of.Job].History, Of.T, SignalSettingsOf(S), Task);
      Task.Seed = *S.Seed;
      Task.Key = static_cast<std::uint64_t>(Of.T + 1);  // training k draws from BarSeed(Seed, bar, k)
    };
    // One signal pair per bar of the slice, in the slice's order.
    const std::optional<std::vector<TBarSignals>> Signals = TeachBars(FBatch, End - First, Runs, Fill, Stop);
    if (!Signals) return std::nullopt;
    for (std::size_t i = 0; i < Signals->size(); ++i) {
      const std::size_t j = Bars[First + i].Job;
      // Bars of a history after its first failure are dropped; its partial signal lists are never
      // scored.
      if (Outcomes[j].Error) continue;
      if ((*Signals)[i].Error) {
        Outcomes[j].Error = (*Signals)[i].Error;  // the first failed bar stops its history
        continue;
      }
      Short[j].push_back((*Signals)[i].Short);
      Long[j].push_back((*Signals)[i].Long);
    }
    First = End;
  }
  // This also catches a stop requested after the last slice, or one requested when no bar was
  // queued.
  if (Stop.stop_requested()) return std::nullopt;
  for (std::size_t j = 0; j < Jobs.size(); ++j) {
    if (Outcomes[j].Error) continue;
    try {
      // Scoring can still raise, and that error stays with this history alone.
      Outcomes[j].Result = ScoreBacktest(*Jobs[j].History, Resolved[j], Short[j], Long[j]);
    } catch (...) {
      Outcomes[j].Error = std::current_exception();
    }
  }
  return Outcomes;
}

// Read against the total that RunMany set with ResetProgress.
double TBacktest::Progress() const { return FBatch.Progress(); }

}  // namespace qv
