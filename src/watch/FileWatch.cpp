#include "watch/FileWatch.h"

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

std::vector<TFileChange> TFileWatch::Look(std::chrono::system_clock::time_point Now) {
  std::vector<TFileChange> Changes;
  for (std::size_t i = 0; i < FFiles.size(); ++i) {
    TState& S = FStates[i];
    const TFileLook Look = LookAt(FFiles[i]);
    const auto Fail = [&](const std::string& Error) {
      // A file that failed is read again once it changes: forget what was taken of it.
      S.Taken.reset();
      if (Error == S.Error) return;
      S.Error = Error;
      Changes.push_back({i, std::nullopt, Error});
    };
    const bool Steady = S.Seen && *S.Seen == Look;
    S.Seen = Look;
    if (Look.Error != 0) {
      Fail(ErrorBoxText(ImportErrorText(Look.Error)));
      continue;
    }
    if ((S.Taken && *S.Taken == Look) || !Steady) continue;
    try {
      std::optional<std::string> Text = ReadCompleteText(FFiles[i], Look, Now);
      if (!Text) continue;
      S.Taken = Look;
      const bool Recovered = !S.Error.empty();
      S.Error.clear();
      if (S.Text == Text && !Recovered) continue;
      S.Text = std::move(Text);
      Changes.push_back({i, S.Text, {}});
    } catch (const Exception& E) {
      Fail(ErrorBoxText(E.Message()));
    }
  }
  return Changes;
}

}  // namespace qv
