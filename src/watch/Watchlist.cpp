/*
 * Keeps the watched exports as rows, each a TWatchState plus its file, instrument and change mark,
 * and turns every new scan result into a log entry. Apply finds the row by file name, copies its
 * previous series, then lets TakeResult update the stored result and error and pick an event,
 * which Apply words with SignalSummary or Move and stamps with LocalTimeText. Save and Load use a
 * line-based text: a header, a Notify line and one File= line per row. Load goes through Add, so a
 * repeated file keeps its first line.
 */
#include "watch/Watchlist.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "rtl/SysUtils.h"
#include "rtl/TextFiles.h"
#include "rtl/UserFolders.h"

namespace qv {

namespace {

// The tab and instrument are written only when the instrument differs from the one the file name
// gives.
const char* const SFileKey = "File=";      // a watched file: "File=PATH", then a tab and the chosen instrument
const char* const SNotifyKey = "Notify=";  // "Notify=0" switches the desktop notifications off
const char* const SHeader = "# Quorvane watchlist";

// "no data" is a kind of its own, so Buy to no data reads as "Buy -> no data".
std::string KindWords(const TScanSeries& S) { return S.NoData ? "no data" : SignalKindName(S.Decision.Kind); }

// "Short term Buy -> Sell" for a series whose signal changed, empty otherwise.
std::string Move(const char* Title, const TScanSeries& Was, const TScanSeries& Now) {
  // Example: Was Buy, Now Sell with Title "Short term" gives "Short term Buy -> Sell"; an
  // unchanged kind gives an empty text, which Apply uses to leave that series out.
  if (!SignalKindChanged(Was, Now)) return {};
  return std::string(Title) + " " + KindWords(Was) + " -> " + KindWords(Now);
}

}  // namespace

bool SignalKindChanged(const TScanSeries& Was, const TScanSeries& Now) {
  // Two no-data series count as unchanged whatever their Decision holds, because only a series
  // with data has a meaningful kind.
  return Was.NoData != Now.NoData || (!Was.NoData && Was.Decision.Kind != Now.Decision.Kind);
}

TWatchEvent TakeResult(TWatchState& State, const TScanResult& Result) {
  if (!Result.Ok()) {
    // A repeat of the stored error gives None, so a file that keeps failing the same way is told
    // once; State.Result is left alone, so the last signals survive the error.
    const bool Told = State.Error == Result.Error;
    State.Error = Result.Error;
    return Told ? TWatchEvent::None : TWatchEvent::Failed;
  }
  // Read before the error is cleared, since clearing it is what marks the file as fine again.
  const bool Recovered = !State.Error.empty();
  State.Error.clear();
  // std::exchange stores the new result and hands back the old one. With no earlier result the
  // event is First, even after an error, and a kind change outranks Readable.
  const std::optional<TScanResult> Was = std::exchange(State.Result, Result);
  if (!Was) return TWatchEvent::First;
  if (SignalKindChanged(Was->Short, Result.Short) || SignalKindChanged(Was->Long, Result.Long)) return TWatchEvent::Changed;
  return Recovered ? TWatchEvent::Readable : TWatchEvent::None;
}

std::string LocalTimeText(std::chrono::system_clock::time_point Time, const char* Format) {
  const std::time_t Seconds = std::chrono::system_clock::to_time_t(Time);
  std::tm Local{};
  localtime_r(&Seconds, &Local);
  char Text[64];
  // strftime returns the number of characters written, or 0 when the text does not fit in 64
  // bytes, which then yields an empty string.
  return std::string(Text, std::strftime(Text, sizeof Text, Format, &Local));
}

std::string SignalSummary(const TScanResult& R) {
  return "Short term " + KindWords(R.Short) + ", long term " + KindWords(R.Long);
}

bool TWatchlist::Add(const std::string& File, const std::string& Instrument) {
  if (IndexOf(File)) return false;
  TWatchRow Row;
  Row.File = File;
  Row.Instrument = Instrument.empty() ? InstrumentOf(File).Instrument : Instrument;
  FRows.push_back(std::move(Row));
  return true;
}

void TWatchlist::Remove(std::size_t Index) {
  // An index past the end is ignored, as in SetInstrument and Acknowledge.
  if (Index < FRows.size()) FRows.erase(FRows.begin() + static_cast<std::ptrdiff_t>(Index));
}

void TWatchlist::SetInstrument(std::size_t Index, const std::string& Instrument) {
  if (Index >= FRows.size()) return;
  // A blank or whitespace-only choice falls back to the file name's instrument; any other choice
  // is stored trimmed.
  FRows[Index].Instrument = Trim(Instrument).empty() ? InstrumentOf(FRows[Index].File).Instrument : Trim(Instrument);
}

void TWatchlist::Acknowledge(std::size_t Index) {
  if (Index < FRows.size()) FRows[Index].Changed = false;
}

std::optional<std::size_t> TWatchlist::IndexOf(const std::string& File) const {
  for (std::size_t i = 0; i < FRows.size(); ++i)
    if (FRows[i].File == File) return i;
  return std::nullopt;
}

TWatchNews TWatchlist::Apply(const TScanResult& Result, std::chrono::system_clock::time_point Time) {
  TWatchNews News;
  const std::optional<std::size_t> Index = IndexOf(Result.File);
  // A result for a file not listed gives news with no text, which Empty() reports.
  if (!Index) return News;
  TWatchRow& Row = FRows[*Index];
  // Copied before TakeResult replaces Row.Result; a row without a result compares against a
  // default series, which has NoData set.
  const TScanSeries WasShort = Row.Result ? Row.Result->Short : TScanSeries{};
  const TScanSeries WasLong = Row.Result ? Row.Result->Long : TScanSeries{};
  switch (TakeResult(Row, Result)) {
    // Returned without time or instrument: nothing is logged.
    case TWatchEvent::None: return News;
    case TWatchEvent::First: News.Text = SignalSummary(Result); break;
    case TWatchEvent::Failed: News.Text = Result.Error; break;
    case TWatchEvent::Readable: News.Text = "readable again: " + SignalSummary(Result); break;
    case TWatchEvent::Changed: {
      News.Text = Move("Short term", WasShort, Result.Short);
      const std::string Long = Move("Long term", WasLong, Result.Long);
      // Example: only the long term moved, so the text is "Long term Buy -> Sell" with no leading
      // comma.
      if (!Long.empty()) News.Text += (News.Text.empty() ? "" : ", ") + Long;
      News.SignalChanged = true;
      // The mark stays set until Acknowledge clears it.
      Row.Changed = true;
      break;
    }
  }
  News.Time = LocalTimeText(Time);
  News.Instrument = Row.Instrument;
  return News;
}

void TWatchlist::Save(const std::string& FileName) const {
  std::string Text = std::string(SHeader) + "\n" + SNotifyKey + (Notify ? "1" : "0") + "\n";
  for (const TWatchRow& Row : FRows) {
    // A user choice equal to the file name's instrument is saved as none, which Load reads back as
    // the same instrument.
    const bool Chosen = Row.Instrument != InstrumentOf(Row.File).Instrument;
    // An empty instrument after a tab is the file name's: it keeps a name that ends in a carriage
    // return from being read as a line end of another system.
    const std::string After = Chosen ? "\t" + Row.Instrument : Row.File.ends_with('\r') ? "\t" : "";
    Text += SFileKey + Row.File + After + "\n";
  }
  const std::string Folder = ExtractFilePath(FileName);
  // Missing folders are created before the whole file is written.
  if (!Folder.empty()) ForceFolders(Folder);
  WriteTextFileWhole(FileName, Text);
}

void TWatchlist::Load(const std::string& FileName) {
  FRows.clear();
  Notify = true;
  std::string Text;
  // The rows are cleared and Notify reset first, so an unreadable or missing file leaves an empty
  // list with notifications on.
  if (TryReadFileBytes(FileName, Text) != 0) return;
  std::size_t Start = 0;
  while (Start < Text.size()) {
    std::size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    std::string Line = Text.substr(Start, End - Start);
    Start = End + 1;
    while (!Line.empty() && Line.back() == '\r') Line.pop_back();  // a line end of another system, however many
    if (Line.starts_with(SNotifyKey)) {
      // Any value other than exactly "0" switches the notifications on.
      Notify = Line.substr(std::string_view(SNotifyKey).size()) != "0";
    } else if (Line.starts_with(SFileKey)) {
      const std::string Entry = Line.substr(std::string_view(SFileKey).size());
      const std::size_t Tab = Entry.find('\t');
      // With no tab, substr(0, npos) takes the whole entry as the path. A tab with nothing after
      // it passes an empty instrument, which Add replaces by the file name's.
      const std::string File = Entry.substr(0, Tab);
      if (!File.empty()) Add(File, Tab == std::string::npos ? std::string() : Entry.substr(Tab + 1));
    }
  }
}

std::string WatchlistFileName() { return ConfigFolder() + "Watchlist"; }

}  // namespace qv
