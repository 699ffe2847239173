/*
 * Turns one TSeriesShown into indented text lines, a JSON object or a CSV row. People read the
 * kind through KindName; JSON and CSV read it through KindKey. A series without data keeps its
 * texts, but gives null or empty for its signal, buy and sell. The consensus is added only when
 * Runs > 0.
 */
#include "cli/SeriesOutput.h"

#include "rtl/SysUtils.h"

namespace qv::cli {

// Any kind that is neither Buy nor Sell, including values outside SignalKind, is named No trade.
const char* KindName(int Kind) { return Kind == SignalKind::Buy ? "Buy" : Kind == SignalKind::Sell ? "Sell" : "No trade"; }
const char* KindKey(int Kind) { return Kind == SignalKind::Buy ? "Buy" : Kind == SignalKind::Sell ? "Sell" : "NoTrade"; }

namespace {

TJson ConsensusJson(const TConsensus& C) {
  // Each share is a count over Runs. ConsensusJson is called only when Runs > 0, so there is no
  // division by zero: 3 Buy of 4 runs gives 0.75.
  const auto Share = [&C](int Kind) { return JsonNumber(double(C.Count[static_cast<std::size_t>(Kind)]) / C.Runs); };
  return {{"runs", C.Runs},
          {"buy", Share(SignalKind::Buy)},
          {"sell", Share(SignalKind::Sell)},
          {"noTrade", Share(SignalKind::NoTrade)},
          {"signal", KindKey(C.Kind)},
          {"predicted", JsonNumber(C.Predicted)},
          {"text", ConsensusText(C)}};
}

}  // namespace

std::string SeriesText(const TSeriesShown& R) {
  if (R.NoData) return std::string(R.Title) + ": no data\n";
  // An empty caption prints as "-" so the line never ends at its label.
  const auto Shown = [](const std::string& Caption) { return Caption.empty() ? std::string("-") : Trim(Caption); };
  return std::string(R.Title) + ": " + KindName(R.Kind) + "\n" +  //
         "  " + R.Probability + "\n" +                               //
         "  Predicted price: " + Shown(R.Predicted) + "\n" +         //
         "  Stop loss:       " + Shown(R.StopLoss) + "\n" +          //
         "  Take profit:     " + Shown(R.TakeProfit) + "\n" +        //
         (R.Consensus.Runs > 0 ? "  Consensus:       " + ConsensusText(R.Consensus) + "\n" : "");
}

TJson SeriesJson(const TSeriesShown& R) {
  TJson Out;
  // Probability and the price texts are still written for a series without data; only signal, buy
  // and sell become null.
  Out["signal"] = R.NoData ? TJson() : TJson(KindKey(R.Kind));
  Out["buy"] = R.NoData ? TJson() : ShortestNumber(R.Buy);
  Out["sell"] = R.NoData ? TJson() : ShortestNumber(R.Sell);
  Out["probability"] = R.Probability;
  Out["predicted"] = R.Predicted;
  Out["stopLoss"] = R.StopLoss;
  Out["takeProfit"] = R.TakeProfit;
  Out["noData"] = R.NoData;
  if (R.Consensus.Runs > 0) Out["consensus"] = ConsensusJson(R.Consensus);
  return Out;
}

std::vector<std::string> SeriesCsvRow(const TSeriesShown& R) {
  // Buy and sell go into the CSV as their shortest JSON numbers, or as empty cells when the series
  // has no data.
  const auto Number = [&](float Value) { return R.NoData ? std::string() : ShortestNumber(Value).dump(); };
  return {R.Key,
          R.NoData ? "" : KindKey(R.Kind),
          Number(R.Buy),
          Number(R.Sell),
          R.Probability,
          Trim(R.Predicted),
          Trim(R.StopLoss),
          Trim(R.TakeProfit),
          R.NoData ? "true" : "false",
          R.Consensus.Runs > 0 ? ConsensusText(R.Consensus) : ""};
}

}  // namespace qv::cli
