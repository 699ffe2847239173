// The record beside a signal: the same signal scored on the last bars of its file, taught once
// per bar's prices: an unchanged file teaches nothing, a grown or shifted one its new bars only.
#include "backtest/Record.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "backtest/History.h"
#include "backtest/Report.h"
#include "rtl/SysUtils.h"

using namespace qv;

namespace {

const std::string Example = QUORVANE_EXAMPLES_DIR "/EURUSD-M15.csv";

TBacktestSettings Levels(int StopLoss = 30) {
  TBacktestSettings S;
  S.StopLoss = StopLoss;
  S.TakeProfit = 30;
  S.Decimals = 4;
  return S;
}

// The first Count bars of a history.
THistory FirstBars(const THistory& History, int Count) {
  THistory Part = History;
  Part.Bars.resize(static_cast<std::size_t>(Count));
  return Part;
}

TRecordOutcome RecordOf(TRecordBook& Book, const std::string& File, const THistory& History, int Bars,
                        const TBacktestSettings& Settings = Levels()) {
  TTrainingBatch Batch;
  const TRecordJob Job{File, &History, Settings, Bars};
  std::optional<std::vector<TRecordOutcome>> Outcomes = Book.Records({&Job, 1}, Batch);
  return Outcomes ? Outcomes->front() : TRecordOutcome{std::nullopt, "stopped"};
}

// The figures two records must share to be the same record.
void ExpectSameRecord(const TRecord& A, const TRecord& B) {
  EXPECT_EQ(A.From, B.From);
  EXPECT_EQ(A.To, B.To);
  for (const auto Series : {&TRecord::Short, &TRecord::Long}) {
    const TStrategyStats &X = (A.*Series).Signal.Stats, &Y = (B.*Series).Signal.Stats;
    EXPECT_EQ(X.Buy, Y.Buy);
    EXPECT_EQ(X.Sell, Y.Sell);
    EXPECT_EQ(X.Hits, Y.Hits);
    EXPECT_EQ(X.Pips, Y.Pips);
    EXPECT_EQ((A.*Series).PredictionError, (B.*Series).PredictionError);
    EXPECT_EQ((A.*Series).Verdict.Sentence, (B.*Series).Verdict.Sentence);
  }
}

TEST(RecordTest, ASteadyRiseHasTheRecordOfAlwaysBuy) {
  // 80 closes rising 20 pips a bar: the last 30 bars' next closes all rose.
  std::vector<std::string> Prices;
  for (int i = 0; i < 80; ++i) Prices.push_back(PriceText((11000 + 20 * i) / 10000.0, 4));
  const THistory Rise = HistoryOfPrices(Prices, {}, {});
  TRecordBook Book(3);
  const TRecordOutcome R = RecordOf(Book, "rise.csv", Rise, 30);
  ASSERT_TRUE(R.Record) << R.Error;
  EXPECT_EQ(R.Record->From, 50);
  EXPECT_EQ(R.Record->To, 79);
  EXPECT_EQ(R.Record->Taught, 30);
  const TStrategyStats& Short = R.Record->Short.Signal.Stats;
  EXPECT_EQ(Short.Buy, 30);
  EXPECT_EQ(RecordText(R.Record->Short),
            "Right 100% of 30 - last move 100% - beats chance, not the baselines");
}

TEST(RecordTest, AnUnchangedFileTeachesNothingAndAGrownOrShiftedOneItsNewBarsOnly) {
  const THistory Whole = LoadHistory(Example).History;  // 60 bars
  TRecordBook Book(9);
  const TRecordOutcome First = RecordOf(Book, "m15", FirstBars(Whole, 58), 8);
  ASSERT_TRUE(First.Record) << First.Error;
  EXPECT_EQ(First.Record->Taught, 8);

  const TRecordOutcome Again = RecordOf(Book, "m15", FirstBars(Whole, 58), 8);
  ASSERT_TRUE(Again.Record);
  EXPECT_EQ(Again.Record->Taught, 0);
  ExpectSameRecord(*Again.Record, *First.Record);

  // Two bars more: the two bars that now have a later bar are taught, and the record is what a
  // book with the same seed gives for the whole file at once.
  const TRecordOutcome Grown = RecordOf(Book, "m15", Whole, 8);
  ASSERT_TRUE(Grown.Record);
  EXPECT_EQ(Grown.Record->Taught, 2);
  TRecordBook Fresh(9);
  const TRecordOutcome Direct = RecordOf(Fresh, "elsewhere", Whole, 8);
  ASSERT_TRUE(Direct.Record);
  EXPECT_EQ(Direct.Record->Taught, 8);
  ExpectSameRecord(*Grown.Record, *Direct.Record);

  // Rewritten with the oldest bar gone, as a platform keeping the last bars writes it: each of
  // the last bars learns from the same 50 closes as before, and nothing is taught.
  THistory Shifted = Whole;
  Shifted.Bars.erase(Shifted.Bars.begin());
  const TRecordOutcome Moved = RecordOf(Book, "m15", Shifted, 8);
  ASSERT_TRUE(Moved.Record);
  EXPECT_EQ(Moved.Record->Taught, 0);
  EXPECT_EQ(Moved.Record->Short.Signal.Stats.Hits, Grown.Record->Short.Signal.Stats.Hits);

  // Other levels: every bar again.
  EXPECT_EQ(RecordOf(Book, "m15", Whole, 8, Levels(25)).Record->Taught, 8);
}

// A scan keeps only the last bars of a file for its record: the record is the one of the whole
// history, its bars counted from the file's first, and the fills are decided on every bar
// (here only the oldest has a high or low beyond its close).
TEST(RecordTest, TheLastBarsOfAHistoryGiveTheRecordOfTheWholeOne) {
  constexpr int Count = 300, Bars = 12;
  std::vector<std::string> Prices;
  std::vector<double> High, Low, Open;
  THistoryTail Tail(RecordHistoryBars(Bars));
  for (int i = 0; i < Count; ++i) {
    const double Close = (11000 + 7 * (i % 13) + (i % 5 == 0 ? 20 : 0)) / 10000.0;
    Prices.push_back(PriceText(Close, 4));
    High.push_back(i == 0 ? Close + 0.002 : Close);
    Low.push_back(Close);
    Open.push_back(Close);
    Tail.Take({StrToFloat(Prices.back()), High.back(), Low.back(), Open.back(), true, true, 4});
  }
  const THistory Whole = HistoryOfPrices(Prices, High, Low, Open);
  const THistory Last = Tail.History();
  ASSERT_EQ(Last.Bars.size(), static_cast<std::size_t>(RecordHistoryBars(Bars)));
  EXPECT_EQ(Last.Before, Count - RecordHistoryBars(Bars));
  EXPECT_TRUE(Last.HasRange && Last.HasOpen);
  EXPECT_EQ(Last.Fills(), Whole.Fills());

  TRecordBook ForWhole(5), ForLast(5);
  const TRecordOutcome A = RecordOf(ForWhole, "long.csv", Whole, Bars);
  const TRecordOutcome B = RecordOf(ForLast, "long.csv", Last, Bars);
  ASSERT_TRUE(A.Record && B.Record) << A.Error << B.Error;
  EXPECT_EQ(B.Record->From, Count - Bars);
  EXPECT_EQ(B.Record->To, Count - 1);
  ExpectSameRecord(*B.Record, *A.Record);
}

TEST(RecordTest, AStoppedRecordKeepsNothingAndATooShortFileSaysWhy) {
  const THistory Whole = LoadHistory(Example).History;
  TRecordBook Book(4);
  TTrainingBatch Batch;
  std::stop_source Stop;
  std::jthread Watcher([&] {
    while (Batch.EpochsDone() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Stop.request_stop();
  });
  const TRecordJob Job{"m15", &Whole, Levels(), 12};
  EXPECT_FALSE(Book.Records({&Job, 1}, Batch, Stop.get_token()));
  Watcher.join();
  EXPECT_EQ(RecordOf(Book, "m15", Whole, 12).Record->Taught, 12);

  const THistory Short = HistoryOfPrices({"1.1", "1.2", "1.3"}, {}, {});
  const TRecordOutcome None = RecordOf(Book, "short", Short, 40);
  EXPECT_FALSE(None.Record);
  EXPECT_EQ(None.Error, "No bar to test: the history holds 3 prices, and a backtest needs at least 11.");
}

}  // namespace
