/*
 * Polls a list of files for new complete content. FFiles and FStates are parallel vectors, kept in
 * step by index. Each Look checks every file, feeds the look to its TSighting, and skips files
 * that are not at rest or whose current look was already taken. Otherwise it reads them through
 * ReadCompleteFile and reports content whose digest is new or that follows an error. Each distinct
 * error is reported once. FirstContents repeats Look until every file has reported something or
 * Patience runs out.
 */
#include "watch/FileWatch.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "rtl/AppServices.h"
#include "rtl/Exceptions.h"
#include "rtl/TextFiles.h"

namespace qv {

TFileWatch::TFileWatch(std::vector<std::string> Files) : FFiles(std::move(Files)), FStates(FFiles.size()) {}

void TFileWatch::Add(const std::string& File) {
  FFiles.push_back(File);
  FStates.emplace_back();
}

void TFileWatch::Remove(std::size_t Index) {
  if (Index >= FFiles.size()) return;
  FFiles.erase(FFiles.begin() + static_cast<std::ptrdiff_t>(Index));
  FStates.erase(FStates.begin() + static_cast<std::ptrdiff_t>(Index));
}

std::vector<TFileChange> TFileWatch::Look(const TContentReader& Read, TWatchClock::time_point Now) {
  std::vector<TFileChange> Changes;
  for (std::size_t i = 0; i < FFiles.size(); ++i) {
    TState& S = FStates[i];
    const TFileLook Look = LookAt(FFiles[i]);
    // Resetting Taken keeps the next unchanged look from being skipped. Repeating the same error
    // text reports nothing.
    const auto Fail = [&](const std::string& Error) {
      // A file that failed is read again once it changes: forget what was taken of it.
      S.Taken.reset();
      if (Error == S.Error) return;
      S.Error = Error;
      Changes.push_back({i, {}, Error});
    };
    // The sighting is updated before the error check, so a file that vanishes and returns starts
    // its rest time anew.
    S.Seen.See(Look, Now);
    if (Look.Error != 0) {
      Fail(ErrorBoxText(ImportErrorText(Look.Error, FFiles[i])));
      continue;
    }
    // Taken compares the whole look, including the status-change time, so a permissions change
    // alone leads to a read.
    if ((S.Taken && *S.Taken == Look) || !S.Seen.AtRest(Now)) continue;
    try {
      std::optional<TCompleteContent> Complete = ReadCompleteFile(FFiles[i], S.Seen, Now, Read);
      if (!Complete) continue;
      S.Taken = Look;
      // After an error, even an unchanged digest is reported, so the caller gets content in place
      // of the error.
      const bool Recovered = !S.Error.empty();
      S.Error.clear();
      if (S.Digest == Complete->Digest && !Recovered) continue;
      S.Digest = Complete->Digest;
      Changes.push_back({i, std::move(Complete->Content), {}});
    } catch (const Exception& E) {
      Fail(ErrorBoxText(E.Message()));
    }
  }
  return Changes;
}

std::optional<std::vector<TFileChange>> FirstContents(TFileWatch& Watch, const TContentReader& Read,
                                                      std::chrono::milliseconds Interval,
                                                      std::chrono::milliseconds Patience, std::stop_token Stop) {
  std::vector<std::optional<TFileChange>> First(Watch.Files().size());
  const auto Start = TWatchClock::now();
  std::mutex Unused;
  std::condition_variable_any Wake;
  for (;;) {
    // A later change for a file replaces an earlier one still waiting for the others.
    for (TFileChange& Change : Watch.Look(Read)) First[Change.Index] = std::move(Change);
    if (std::all_of(First.begin(), First.end(), [](const auto& Change) { return Change.has_value(); })) break;
    // Patience is checked only after a look, so even with zero Patience every file is looked at
    // once.
    if (TWatchClock::now() - Start >= Patience) {
      for (std::size_t i = 0; i < First.size(); ++i)
        if (!First[i]) First[i] = TFileChange{i, {}, SStillWritten};
      break;
    }
    std::unique_lock Lock(Unused);
    // The predicate is always false, so this waits the full Interval unless Stop is requested. The
    // mutex exists only because the wait needs one.
    Wake.wait_for(Lock, Stop, Interval, [] { return false; });
    if (Stop.stop_requested()) return std::nullopt;
  }
  std::vector<TFileChange> Changes;
  // Every slot is filled here, either by a change or by SStillWritten.
  for (auto& Change : First) Changes.push_back(std::move(*Change));
  return Changes;
}

}  // namespace qv
