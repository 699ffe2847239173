/*
 * Builds what scan and watch print for each file: one JSON object, one row of an aligned text
 * table, or a few words. Every path starts from a TScanResult. A failed result gives its name and
 * error only; a successful one gives its two series through the shared series printers, by way of
 * Shown for JSON and Cell for the table. A record appears only when asked for: in ScanJson when
 * Settings.RecordBars > 0, in ScanTable when WithRecord is set.
 */
#include "cli/ScanOutput.h"

#include <algorithm>

#include "backtest/Report.h"
#include "cli/SeriesOutput.h"
#include "files/Options.h"
#include "rtl/SysUtils.h"

namespace qv::cli {

namespace {

// Copies a scan series into the shape SeriesJson prints, so each series in scan output has the
// same keys as in signals output.
TSeriesShown Shown(const TScanSeries& S, const char* Title, const char* Key) {
  return {Title,           Key,           S.NoData,           S.Decision.Kind,      S.Decision.Buy, S.Decision.Sell,
          S.Texts.Probability, S.Texts.Predicted, S.Texts.StopLoss, S.Texts.TakeProfit, S.Consensus};
}

// An index outside 0 to TimeFrameCount - 1 gives an empty name instead of reading past
// TimeFrameNames; -1, for instance, gives "".
std::string TimeFrameName(int Index) {
  return Index >= 0 && Index < TimeFrameCount ? std::string(TimeFrameNames[static_cast<std::size_t>(Index)]) : "";
}

// A series in a table cell: its signal, with the consensus share of several trainings.
std::string Cell(const TScanSeries& S) {
  if (S.NoData) return "no data";
  std::string Text = KindName(S.Decision.Kind);
  // The count is that of the consensus kind over all trainings: with Count[Buy] 7 and Runs 10, a
  // Buy cell reads "Buy 7/10". A signal of one training (Runs 0) adds nothing.
  if (S.Consensus.Runs > 0)
    Text += " " + std::to_string(S.Consensus.Count[static_cast<std::size_t>(S.Consensus.Kind)]) + "/" +
            std::to_string(S.Consensus.Runs);
  return Text;
}

TJson RecordSeriesJson(const TSeriesReport& S) {
  const TStrategyStats& Stats = S.Signal.Stats;
  const TVerdict& V = S.Verdict;
  const TPairedStats& LastMove = V.VsLastMove;
  // Misses are the directions taken minus the hits. The last-move rate is null when no bar was
  // paired, which also avoids a division by zero; 12 baseline hits in 20 bars give 0.6.
  return {{"text", RecordText(S)},
          {"hits", Stats.Hits},
          {"misses", Stats.Directions - Stats.Hits},
          {"flat", Stats.Flat},
          {"hitRate", JsonNumber(Stats.HitRate)},
          {"lastMoveHitRate", LastMove.Bars > 0 ? JsonNumber(static_cast<double>(LastMove.BaselineHits) / LastMove.Bars)
                                                : TJson()},
          {"pValueVsChance", JsonNumber(V.PValueVsChance)},
          {"pValueVsLastMove", JsonNumber(V.VsLastMove.PValue())},
          {"pValueVsAlwaysBuy", JsonNumber(V.VsAlwaysBuy.PValue())},
          {"verdict", V.Sentence}};
}

}  // namespace

// The error passes ShownOnOutput because it lands in a table cell beside the file's name.
std::string RecordCell(const TScanResult& R) {
  return R.Record ? RecordSummary(*R.Record) : ShownOnOutput(R.RecordError);
}

TJson ScanJson(const TScanResult& R, const TScanSettings& Settings) {
  // A file that failed before teaching drew no seed of its own.
  const TJson Seed = R.Ok() || R.Seed != 0 ? TJson(R.Seed) : Settings.Seed ? TJson(*Settings.Seed) : TJson();
  TJson Out{{"file", R.File},
            {"instrument", R.Input.Instrument},
            {"timeFrame", TimeFrameName(R.Input.TimeFrame)},
            {"prices", R.Input.Prices},
            {"lastPrice", R.Input.LastPrice},
            {"lastTime", R.Input.LastTime},
            {"runs", Settings.Runs},
            {"seed", Seed},
            {"error", R.Ok() ? TJson() : TJson(R.Error)}};
  // A failed file has no "short" or "long" key at all, not null ones.
  if (R.Ok()) {
    Out["short"] = SeriesJson(Shown(R.Short, "Short term", "short"));
    Out["long"] = SeriesJson(Shown(R.Long, "Long term", "long"));
    if (Settings.RecordBars > 0)
      Out["record"] = R.Record ? TJson{{"from", R.Record->From},
                                       {"to", R.Record->To},
                                       {"short", RecordSeriesJson(R.Record->Short)},
                                       {"long", RecordSeriesJson(R.Record->Long)}}
                               : TJson{{"error", R.RecordError}};
  }
  return Out;
}

std::string ScanTable(const std::vector<TScanResult>& Results, bool WithRecord) {
  std::vector<std::vector<std::string>> Rows{
      {"File", "Time frame", "Last price", "Short term", "Predicted", "Long term", "Predicted"}};
  // A failed file's row below has two cells, its name and its error; the other columns are left
  // out.
  if (WithRecord) Rows.front().push_back("Record");
  for (const TScanResult& R : Results) {
    // A name or error holding a line end must not forge a row on a terminal.
    const std::string Name = ShownOnOutput(ExtractFileName(R.File));
    if (!R.Ok()) {
      Rows.push_back({Name, ShownOnOutput(R.Error)});
      continue;
    }
    // A series without data shows "-" for its predicted price.
    Rows.push_back({Name, TimeFrameName(R.Input.TimeFrame), R.Input.LastPrice, Cell(R.Short),
                    R.Short.NoData ? "-" : Trim(R.Short.Texts.Predicted), Cell(R.Long),
                    R.Long.NoData ? "-" : Trim(R.Long.Texts.Predicted)});
    if (WithRecord) Rows.back().push_back(RecordCell(R));
  }
  return AlignedColumns(Rows);
}

std::string SignalWords(const TScanResult& R) {
  // The error is given as it stands, without the ShownOnOutput that ScanTable applies.
  if (!R.Ok()) return R.Error;
  return "Short term " + Cell(R.Short) + ", long term " + Cell(R.Long);
}

}  // namespace qv::cli
