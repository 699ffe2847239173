#include "backtest/Record.h"

#include <algorithm>
#include <bit>
#include <exception>

#include "backtest/BarTeaching.h"
#include "backtest/Report.h"
#include "rtl/AppServices.h"
#include "rtl/Exceptions.h"
#include "rtl/Random.h"

namespace qv {

namespace {

// The closes a bar's signals are computed from: up to LongTermLimit, ending at bar T (from 0).
std::vector<double> ClosesUpTo(const THistory& History, int T) {
  std::vector<double> Closes;
  Closes.reserve(LongTermLimit);
  for (int i = std::max(0, T - LongTermLimit + 1); i <= T; ++i) Closes.push_back(History.Bars[static_cast<std::size_t>(i)].Close);
  return Closes;
}

// FNV-1a over the bits of the closes: where a bar's trainings draw from, so that the same
// prices give the same signals wherever they stand in a file.
std::uint64_t HashOf(const std::vector<double>& Closes) {
  std::uint64_t Hash = 0xCBF29CE484222325ull;
  for (const double Close : Closes) {
    const auto Bits = std::bit_cast<std::uint64_t>(Close);
    for (int Byte = 0; Byte < 8; ++Byte) Hash = (Hash ^ ((Bits >> (8 * Byte)) & 0xFF)) * 0x100000001B3ull;
  }
  return Hash;
}

std::vector<long long> SettingsKey(const TBacktestSettings& S) { return {S.StopLoss, S.TakeProfit, S.Decimals, S.Runs}; }

// The error box's text of an error.
std::string ErrorText(const std::exception_ptr& Error) {
  try {
    std::rethrow_exception(Error);
  } catch (const Exception& E) {
    return ErrorBoxText(E.Message());
  } catch (const std::exception& E) {
    return ErrorBoxText(E.what());
  }
}

std::uint64_t FreshSeed() {
  TRandomStream Clock;  // not repeatable: its first reseed takes the clock
  return DrawSeed(Clock);
}

}  // namespace

int RecordHistoryBars(int Bars) {
  // The last Bars bars that have a later bar, the 49 closes before the first of them that its
  // long-term series holds, and the last bar.
  return std::max(1, Bars) + LongTermLimit;
}

std::string RecordSummary(const TRecord& Record) {
  const std::string &ShortWords = Record.Short.Verdict.Words, &LongWords = Record.Long.Verdict.Words;
  if (ShortWords == LongWords)
    return "Short " + RecordRate(Record.Short) + ", long " + RecordRate(Record.Long) + ": " + ShortWords;
  return "Short " + RecordRate(Record.Short) + ": " + ShortWords + "; long " + RecordRate(Record.Long) + ": " + LongWords;
}

TRecordBook::TRecordBook(std::optional<std::uint64_t> Seed) : FSeed(Seed ? *Seed : FreshSeed()) {}

std::optional<std::vector<TRecordOutcome>> TRecordBook::Records(std::span<const TRecordJob> Jobs, TTrainingBatch& Batch,
                                                                std::stop_token Stop) {
  std::vector<TRecordOutcome> Outcomes(Jobs.size());
  // Each job's bars, the closes they were computed from and their signals where kept.
  struct TPlan {
    TBacktestSettings Settings;
    std::vector<std::vector<double>> Closes;
    std::vector<std::optional<std::pair<TBarSignal, TBarSignal>>> Signals;
    int Taught = 0;
  };
  std::vector<TPlan> Plans(Jobs.size());
  struct TMissing {
    std::size_t Job, Bar;  // the bar's place in its plan
  };
  std::vector<TMissing> Missing;
  long long Trainings = 0;
  {
    const std::lock_guard Lock(FLock);
    for (std::size_t j = 0; j < Jobs.size(); ++j) {
      const TRecordJob& Job = Jobs[j];
      TPlan& Plan = Plans[j];
      const int Count = static_cast<int>(Job.History->Bars.size());
      try {
        TBacktestSettings S = Job.Settings;
        S.From = std::max(1, Count - std::max(1, Job.Bars));  // the last Bars bars that have a later bar
        S.To = 0;
        S.Seed = FSeed;
        Plan.Settings = ResolveRange(S, Count);
      } catch (...) {
        Outcomes[j].Error = ErrorText(std::current_exception());
        continue;
      }
      const auto Kept = FFiles.find(Job.File);
      const bool Usable = Kept != FFiles.end() && Kept->second.Settings == SettingsKey(Plan.Settings);
      for (int t = Plan.Settings.From - 1; t <= Plan.Settings.To - 1; ++t) {
        Plan.Closes.push_back(ClosesUpTo(*Job.History, t));
        Plan.Signals.emplace_back();
        if (Usable) {
          if (const auto Found = Kept->second.Signals.find(Plan.Closes.back()); Found != Kept->second.Signals.end())
            Plan.Signals.back() = Found->second;
        }
        if (Plan.Signals.back()) continue;
        Missing.push_back({j, Plan.Closes.size() - 1});
        Trainings += 2LL * Plan.Settings.Runs;
      }
    }
  }

  Batch.SetThreadCount(Jobs.empty() ? 0 : Jobs.front().Settings.Threads);
  Batch.ResetProgress(Trainings * LearningEpochs);
  // The missing bars of all files taught together, a stretch of one run count at a time.
  for (std::size_t First = 0; First < Missing.size();) {
    const int Runs = Plans[Missing[First].Job].Settings.Runs;
    std::size_t End = First;
    while (End < Missing.size() && Plans[Missing[End].Job].Settings.Runs == Runs) ++End;
    const auto Fill = [&](std::size_t i, TBarTask& Task) {
      const TMissing& M = Missing[First + i];
      const TPlan& Plan = Plans[M.Job];
      SetBarInputs(*Jobs[M.Job].History, Plan.Settings.From - 1 + static_cast<int>(M.Bar), SignalSettingsOf(Plan.Settings),
                   Task);
      Task.Seed = FSeed;
      Task.Key = HashOf(Plan.Closes[M.Bar]);
    };
    const std::optional<std::vector<TBarSignals>> Taught = TeachBars(Batch, End - First, Runs, Fill, Stop);
    if (!Taught) return std::nullopt;
    for (std::size_t i = 0; i < Taught->size(); ++i) {
      const TMissing& M = Missing[First + i];
      TRecordOutcome& Outcome = Outcomes[M.Job];
      if (!Outcome.Error.empty()) continue;
      if ((*Taught)[i].Error) {
        Outcome.Error = ErrorText((*Taught)[i].Error);
        continue;
      }
      Plans[M.Job].Signals[M.Bar] = std::pair{(*Taught)[i].Short, (*Taught)[i].Long};
      ++Plans[M.Job].Taught;
    }
    First = End;
  }
  if (Stop.stop_requested()) return std::nullopt;

  std::vector<std::pair<std::size_t, TFileSignals>> Keep;
  for (std::size_t j = 0; j < Jobs.size(); ++j) {
    TRecordOutcome& Outcome = Outcomes[j];
    if (!Outcome.Error.empty()) continue;
    TPlan& Plan = Plans[j];
    std::vector<TBarSignal> Short, Long;
    TFileSignals Kept{SettingsKey(Plan.Settings), {}};
    for (std::size_t i = 0; i < Plan.Signals.size(); ++i) {
      Short.push_back(Plan.Signals[i]->first);
      Long.push_back(Plan.Signals[i]->second);
      Kept.Signals.emplace(std::move(Plan.Closes[i]), *Plan.Signals[i]);
    }
    try {
      const TBacktestResult R = ScoreBacktest(*Jobs[j].History, Plan.Settings, Short, Long);
      const int Before = Jobs[j].History->Before;  // bars counted from the file's first
      Outcome.Record = TRecord{Before + R.Settings.From, Before + R.Settings.To, R.Short, R.Long, Plan.Taught};
      Keep.emplace_back(j, std::move(Kept));
    } catch (...) {
      Outcome.Error = ErrorText(std::current_exception());
    }
  }
  const std::lock_guard Lock(FLock);
  for (auto& [j, Kept] : Keep) FFiles[Jobs[j].File] = std::move(Kept);
  return Outcomes;
}

}  // namespace qv
