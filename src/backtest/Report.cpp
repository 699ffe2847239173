/*
 * Turns a backtest result into text for people and for spreadsheets. SummaryRows builds one table
 * per series, with a column for the signal and one for each of its two baselines. SummaryText
 * joins BacktestDescription's lines with, for each series, ClosedCaveat, a padded table and
 * SeriesNotes. The CSV is produced once, by ProduceCsv, which hands pieces to a sink. BacktestCsv
 * gathers those pieces into a string, and WriteBacktestCsv passes the sink to WriteTextFileWhole.
 */
#include "backtest/Report.h"

#include <algorithm>
#include <cmath>

#include "backtest/Verdict.h"
#include "rtl/SysUtils.h"
#include "rtl/TextFiles.h"

namespace qv {

namespace {

std::string Count(int N) { return std::to_string(N); }
std::string Pips(double Value) { return FormatFixed(Value, 0, 1); }
// Rate is a fraction: a rate of 0.48 is multiplied to 48 before formatting, then given a percent
// sign.
std::string Percent(double Rate) { return FormatFixed(100 * Rate, 0, 1) + "%"; }

// A price as the window shows it, without the padding blanks.
std::string Price(double Value, int Decimals) { return Trim(PriceText(Value, Decimals)); }

// Applies one figure to the three ways of trading, in the order of SummaryColumns.
std::array<std::string, 3> Of(const TSeriesReport& S, std::string (*Figure)(const TStrategyStats&)) {
  return {Figure(S.Signal.Stats), Figure(S.LastMove.Stats), Figure(S.AlwaysBuy.Stats)};
}

// The long-term levels are half as far again.
std::string Distance(int Pips, double Factor) { return FormatFixed(Pips * Factor, 0, Pips * Factor == std::floor(Pips * Factor) ? 0 : 1); }

// A baseline's hit rate on the bars it shared with the signal.
std::string SameBars(const TPairedStats& P) {
  // Shows "-" when the baseline shared no bars, which also keeps the division away from zero.
  return P.Bars > 0 ? Percent(static_cast<double>(P.BaselineHits) / P.Bars) + " of " + Count(P.Bars) : "-";
}

const char* DirectionText(TDirection Direction) {
  switch (Direction) {
    case TDirection::Hit: return "hit";
    case TDirection::Miss: return "miss";
    case TDirection::Flat: return "flat";
    // Any other direction, such as a bar that was not scored, leaves the CSV cell empty.
    default: return "";
  }
}

// Appends the 13 cells that follow ProduceCsv's column names for one series. The count cells fill
// the trainings columns, so their number must match the three trainings headers or every later
// cell shifts.
void AppendSeries(std::string& Line, const TBarSignal& S, TDirection Direction, const TTrade& T, int Decimals) {
  const bool Trades = S.Kind == SignalKind::Buy || S.Kind == SignalKind::Sell;
  Line += ',';
  Line += SignalKindName(S.Kind);
  Line += ',' + FormatFixed(S.Buy, 0, 2) + ',' + FormatFixed(S.Sell, 0, 2);
  Line += ',' + Price(S.Predicted, Decimals);
  // The levels are left blank unless the signal is Buy or Sell.
  Line += ',' + (Trades ? Price(S.StopLoss, Decimals) : std::string());
  Line += ',' + (Trades ? Price(S.TakeProfit, Decimals) : std::string());
  for (int N : S.Count) Line += ',' + Count(N);
  Line += ',';
  Line += DirectionText(Direction);
  Line += ',';
  Line += TradeOutcomeName(T.Outcome);
  // The exit bar is stored from 0 and written from 1. Both it and the pips stay blank when no
  // trade was made.
  Line += ',' + (T.Outcome == TTradeOutcome::None ? std::string() : Count(T.ExitBar + 1));
  Line += ',' + (T.Outcome == TTradeOutcome::None ? std::string() : FloatToStrExact(T.Pips));
}

}  // namespace

// The rows come in a fixed order. Those built with a third value of true are the ClosedOnly
// figures: pips, mean pips, profit factor and drawdown.
std::vector<TSummaryRow> SummaryRows(const TSeriesReport& Series) {
  std::vector<TSummaryRow> Rows;
  Rows.push_back({"Buy / Sell / No trade", Of(Series, [](const TStrategyStats& S) {
                    return Count(S.Buy) + " / " + Count(S.Sell) + " / " + Count(S.NoTrade);
                  })});
  Rows.push_back({"Trades", Of(Series, [](const TStrategyStats& S) { return Count(S.Trades); })});
  Rows.push_back({"Won / lost / horizon / open", Of(Series, [](const TStrategyStats& S) {
                    return Count(S.Won) + " / " + Count(S.Lost) + " / " + Count(S.Horizon) + " / " + Count(S.Open);
                  })});
  Rows.push_back({"Hit / miss / flat", Of(Series, [](const TStrategyStats& S) {
                    // Misses are derived rather than stored: 164 directions with 79 hits show 85
                    // misses.
                    return Count(S.Hits) + " / " + Count(S.Directions - S.Hits) + " / " + Count(S.Flat);
                  })});
  Rows.push_back({"Direction hit rate", Of(Series, [](const TStrategyStats& S) {
                    return S.HitRate ? Percent(*S.HitRate) + " of " + Count(S.Directions) : std::string("-");
                  })});
  Rows.push_back({"95% interval", Of(Series, [](const TStrategyStats& S) {
                    // The low end has no percent sign, so the pair reads as one range ending in
                    // "%".
                    return S.HitRate ? FormatFixed(100 * S.HitInterval.Low, 0, 1) + "-" + Percent(S.HitInterval.High)
                                     : std::string("-");
                  })});
  // Each baseline on the bars it shared with the signal: its hit rate, and the signal's there.
  const TVerdict& V = Series.Verdict;
  const auto Rate = [](int Hits, const TPairedStats& P) { return P.Bars > 0 ? Percent(static_cast<double>(Hits) / P.Bars) : std::string("-"); };
  // The signal column shows "-" in these rows because the signal is not compared with itself.
  Rows.push_back({"Same bars: hit rate", {"-", SameBars(V.VsLastMove), SameBars(V.VsAlwaysBuy)}});
  Rows.push_back({"Same bars: the signal's", {"-", Rate(V.VsLastMove.SignalHits, V.VsLastMove),
                                              Rate(V.VsAlwaysBuy.SignalHits, V.VsAlwaysBuy)}});
  const auto P = [](std::optional<double> Value) { return Value ? PValueNumber(*Value) : std::string("-"); };
  // The signal's p-value is against a 50% rate. Each baseline's is the paired test on the bars it
  // shared with the signal.
  Rows.push_back({"p-value (vs 50% / paired)", {P(V.PValueVsChance), P(V.VsLastMove.PValue()), P(V.VsAlwaysBuy.PValue())}});
  Rows.push_back({"Closed trades", Of(Series, [](const TStrategyStats& S) { return Count(S.Closed); })});
  Rows.push_back({"Pips", Of(Series, [](const TStrategyStats& S) { return Pips(S.Pips); }), true});
  Rows.push_back({"Mean pips per closed trade",
                  Of(Series, [](const TStrategyStats& S) { return S.MeanPips ? Pips(*S.MeanPips) : std::string("-"); }),
                  true});
  Rows.push_back({"Profit factor", Of(Series, [](const TStrategyStats& S) {
                    // Without a factor, "no loss" marks profit with nothing to divide it by, and
                    // "-" marks no profit at all.
                    return S.ProfitFactorValue ? FormatFixed(*S.ProfitFactorValue, 0, 2)
                                               : std::string(S.GrossProfit > 0 ? "no loss" : "-");
                  }), true});
  Rows.push_back({"Largest drawdown (pips)", Of(Series, [](const TStrategyStats& S) { return Pips(S.MaxDrawdown); }),
                  true});
  Rows.push_back({"Open trades (pips at the end)", Of(Series, [](const TStrategyStats& S) {
                    // Open pips are shown only when trades are still open.
                    return S.Open > 0 ? Pips(S.OpenPips) : std::string("-");
                  })});
  return Rows;
}

std::vector<std::string> BacktestDescription(const TBacktestResult& R) {
  const TBacktestSettings& S = R.Settings;
  std::vector<std::string> Lines;
  // A result without a seed shows seed 0.
  Lines.push_back("Bars " + Count(S.From) + " to " + Count(S.To) + " of " + Count(R.HistoryBars) + ", " + Count(S.Runs) +
                  (S.Runs == 1 ? " training" : " trainings") + " per signal, seed " +
                  std::to_string(S.Seed.value_or(0)));
  Lines.push_back("Stop loss " + Count(S.StopLoss) + " and take profit " + Count(S.TakeProfit) + " pips (long term " +
                  Distance(S.StopLoss, LongTermRule.DistanceFactor) + " and " +
                  Distance(S.TakeProfit, LongTermRule.DistanceFactor) + "), " + Count(S.Decimals) +
                  (S.Decimals == 1 ? " decimal" : " decimals"));
  Lines.push_back("Spread " + Pips(S.Spread) + " pips, horizon " + Count(S.Horizon) + " bars; " + FillRuleText(R.Fills));
  return Lines;
}

std::string FillRuleText(TFillRule Fills) {
  switch (Fills) {
    case TFillRule::Close:
      // Each rule's text says where levels were checked and at which price a gap fills.
      return "levels checked on the closes (the file has no high and low): a trade exits at the close that passes its "
             "level";
    case TFillRule::Open: return "levels checked on the high and low of each bar; a bar opening past a level fills at its open";
    default:
      return "levels checked on the high and low of each bar; a bar opening past a level fills at the level (the file "
             "has no opens)";
  }
}

const char* FillRuleKey(TFillRule Fills) {
  switch (Fills) {
    case TFillRule::Close: return "close";
    case TFillRule::Open: return "highLowOpen";
    // The default case is the high-and-low rule without opens.
    default: return "highLow";
  }
}

const char* TradeOutcomeName(TTradeOutcome Outcome) {
  switch (Outcome) {
    case TTradeOutcome::TakeProfit: return "take profit";
    case TTradeOutcome::StopLoss: return "stop loss";
    case TTradeOutcome::Horizon: return "horizon";
    case TTradeOutcome::Open: return "open";
    default: return "";
  }
}

std::string SummaryText(const TBacktestResult& R) {
  std::string Text;
  for (const std::string& Line : BacktestDescription(R)) Text += Line + "\n";
  // Each series gets its own table with its own column widths.
  for (const auto& [Title, Series] : {std::pair{"Short term", &R.Short}, std::pair{"Long term", &R.Long}}) {
    const std::vector<TSummaryRow> Rows = SummaryRows(*Series);
    // The label column is as wide as the longest of the title and the row labels. Each value
    // column is as wide as its head or its widest cell.
    std::size_t Label = std::string_view(Title).size();
    std::array<std::size_t, 3> Width{};
    for (std::size_t c = 0; c < 3; ++c) Width[c] = std::string_view(SummaryColumns[c]).size();
    for (const TSummaryRow& Row : Rows) {
      Label = std::max(Label, Row.Label.size());
      for (std::size_t c = 0; c < 3; ++c) Width[c] = std::max(Width[c], Row.Values[c].size());
    }
    const auto Line = [&](const std::string& Head, const std::array<std::string, 3>& Cells) {
      // Labels are padded on the right and cells on the left, with two blanks before each cell.
      // The subtraction cannot wrap because every width is a maximum over the texts it pads.
      std::string L = Head + std::string(Label - Head.size(), ' ');
      for (std::size_t c = 0; c < 3; ++c) L += "  " + std::string(Width[c] - Cells[c].size(), ' ') + Cells[c];
      return L + "\n";
    };
    Text += "\n";
    if (const std::optional<std::string> Caveat = ClosedCaveat(*Series))
      Text += std::string(Title) + ": f" + Caveat->substr(1) + "\n";
    Text += Line(Title, {SummaryColumns[0], SummaryColumns[1], SummaryColumns[2]});
    for (const TSummaryRow& Row : Rows) Text += Line(Row.Label, Row.Values);
    for (const std::string& Note : SeriesNotes(*Series)) Text += Note + "\n";
  }
  return Text;
}

std::optional<std::string> ClosedCaveat(const TSeriesReport& Series) {
  std::string Few;
  for (const auto& [Name, Way] : {std::pair{"signal", &Series.Signal}, std::pair{"last move", &Series.LastMove},
                                  std::pair{"always Buy", &Series.AlwaysBuy}}) {
    if (!FewClosed(Way->Stats)) continue;
    // Lists each way that closed too few trades, such as "signal 3 of 10, always Buy 4 of 12".
    Few += (Few.empty() ? "" : ", ") + std::string(Name) + " " + Count(Way->Stats.Closed) + " of " +
           Count(Way->Stats.Trades);
  }
  if (Few.empty()) return std::nullopt;
  return "Fewer than half the trades closed (" + Few +
         "): pips, profit factor and drawdown rest on the closed ones alone and say little.";
}

std::string RecordText(const TSeriesReport& Series) {
  const TStrategyStats& S = Series.Signal.Stats;
  const TPairedStats& LastMove = Series.Verdict.VsLastMove;
  const auto Whole = [](int Hits, int Of) { return FormatFixed(100.0 * Hits / Of, 0, 0) + "%"; };
  // With no directions to score, this returns before the percentages divide by zero.
  if (S.Directions == 0) return "No Buy or Sell to score - " + Series.Verdict.Words;
  std::string Text = "Right " + Whole(S.Hits, S.Directions) + " of " + Count(S.Directions);
  // The last move is mentioned only when it shared bars with the signal.
  if (LastMove.Bars > 0) Text += " - last move " + Whole(LastMove.BaselineHits, LastMove.Bars);
  return Text + " - " + Series.Verdict.Words;
}

std::string RecordRate(const TSeriesReport& Series) {
  const TStrategyStats& S = Series.Signal.Stats;
  if (S.Directions == 0) return "none scored";
  // Rounds to a whole percent: 79 hits of 164 show as "48% of 164".
  return FormatFixed(100.0 * S.Hits / S.Directions, 0, 0) + "% of " + Count(S.Directions);
}

std::vector<std::string> SeriesNotes(const TSeriesReport& Series) {
  std::vector<std::string> Lines;
  Lines.push_back("Verdict: " + Series.Verdict.Sentence);
  // The note needs both errors. If either is missing, only the verdict line is written.
  if (Series.PredictionError && Series.NoChangeError)
    Lines.push_back("Predicted price: " + Pips(*Series.PredictionError) + " pips from the next close on average; " +
                    "no change (the last close): " + Pips(*Series.NoChangeError) + " pips");
  return Lines;
}

namespace {

// The CSV in pieces of about 64 KB.
void ProduceCsv(const TBacktestResult& R, const TTextSink& Write) {
  // A piece is handed over once the text reaches 64 KiB after a row, so pieces can run slightly
  // past that size. The last write sends whatever remains, which can be empty.
  constexpr std::size_t Piece = 1 << 16;
  std::string Text = "bar,close";
  for (const char* Series : {"short", "long"})
    for (const char* Column : {"signal", "buy", "sell", "predicted", "stop_loss", "take_profit", "trainings_buy",
                               "trainings_sell", "trainings_no_trade", "direction", "outcome", "exit_bar", "pips"}) {
      Text += ',';
      Text += Series;
      Text += '_';
      Text += Column;
    }
  // The header and every row end in a carriage return and line feed.
  Text += "\r\n";
  for (const TBacktestBar& B : R.Bars) {
    Text += Count(B.Bar) + ',' + FloatToStrExact(B.Close);
    AppendSeries(Text, B.Short, B.ShortDirection, B.ShortTrade, R.Settings.Decimals);
    AppendSeries(Text, B.Long, B.LongDirection, B.LongTrade, R.Settings.Decimals);
    Text += "\r\n";
    if (Text.size() >= Piece) {
      Write(Text);
      Text.clear();
    }
  }
  Write(Text);
}

}  // namespace

std::string BacktestCsv(const TBacktestResult& R) {
  std::string Text;
  // The sink appends each piece, so the string grows to the whole CSV.
  ProduceCsv(R, [&Text](std::string_view Piece) { Text += Piece; });
  return Text;
}

void WriteBacktestCsv(const TBacktestResult& Result, const std::string& FileName) {
  // The producer runs inside WriteTextFileWhole and writes through the sink it is given.
  WriteTextFileWhole(FileName, [&Result](const TTextSink& Write) { ProduceCsv(Result, Write); });
}

}  // namespace qv
