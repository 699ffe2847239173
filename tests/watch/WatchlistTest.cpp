// The watchlist: what a new result means for the trader, and the list kept between runs.
#include "watch/Watchlist.h"

#include <gtest/gtest.h>

#include "../rtl/TemporaryFolder.h"

using namespace qv;

namespace {

// A result of File with the given signal kinds (-1: no data), or an error.
TScanResult ResultOf(const std::string& File, int Short, int Long, const std::string& Error = {}) {
  TScanResult R;
  R.File = File;
  R.Error = Error;
  R.Short.NoData = Short < 0;
  R.Short.Decision.Kind = Short;
  R.Long.NoData = Long < 0;
  R.Long.Decision.Kind = Long;
  return R;
}

TEST(WatchlistTest, TellsAChangedSignalAndAnErrorOnceAndKeepsTheLastSignals) {
  TWatchlist List;
  ASSERT_TRUE(List.Add("/x/EURUSD-M15.csv"));
  EXPECT_FALSE(List.Add("/x/EURUSD-M15.csv"));
  const std::string File = "/x/EURUSD-M15.csv";
  using K = int;
  constexpr K Buy = SignalKind::Buy, Sell = SignalKind::Sell, No = SignalKind::NoTrade;
  struct Step {
    const char* Name;
    TScanResult Result;
    bool Changed;      // the row's mark afterwards
    const char* Told;  // the log line after its time stamp, or "" for none
  };
  const Step Steps[] = {
      {"the first result", ResultOf(File, Buy, No), false, "EURUSD  Short term Buy, long term No trade"},
      {"the same signals", ResultOf(File, Buy, No), false, ""},
      {"the short-term signal turns", ResultOf(File, Sell, No), true, "EURUSD  Short term Buy -> Sell"},
      {"the file vanishes", ResultOf(File, Buy, Buy, "File not found."), true, "EURUSD  File not found."},
      {"still missing", ResultOf(File, Buy, Buy, "File not found."), true, ""},
      {"back with the same signals", ResultOf(File, Sell, No), true,
       "EURUSD  readable again: Short term Sell, long term No trade"},
      {"both turn", ResultOf(File, No, -1), true, "EURUSD  Short term Sell -> No trade, Long term No trade -> no data"},
  };
  const auto Time = std::chrono::system_clock::now();
  for (const Step& S : Steps) {
    SCOPED_TRACE(S.Name);
    const TWatchNews News = List.Apply(S.Result, Time);
    const TWatchRow& Row = List.Rows().front();
    EXPECT_EQ(Row.Changed, S.Changed);
    EXPECT_EQ(News.SignalChanged, std::string_view(S.Told).find("->") != std::string_view::npos);
    if (std::string_view(S.Told).empty()) {
      EXPECT_TRUE(News.Empty());
    } else {
      EXPECT_EQ(News.Instrument + "  " + News.Text, S.Told);
      EXPECT_EQ(News.Time, LocalTimeText(Time));
      EXPECT_EQ(News.LogLine(), News.Time + "  " + S.Told);
    }
    EXPECT_EQ(Row.Error, S.Result.Error);
    ASSERT_TRUE(Row.Result);  // an error keeps the last signals
    EXPECT_TRUE(Row.Result->Ok());
  }
  List.Acknowledge(0);
  EXPECT_FALSE(List.Rows().front().Changed);
  EXPECT_TRUE(List.Apply(ResultOf("/x/other.csv", Buy, Buy), Time).Empty());
}

struct WatchlistFileTest : test::TemporaryFolderTest {};

TEST_F(WatchlistFileTest, TheListComesBackWithItsInstrumentsAndNotificationChoice) {
  TWatchlist List;
  List.Add("/data/EURUSD-M15.csv");
  List.Add("/data/export.txt", "Gold");
  List.Add("/data/GBPUSD-H1.csv", "Cable");
  List.SetInstrument(2, "  ");  // back to the file name's
  List.Notify = false;
  const std::string File = PathOf("settings/Watchlist");
  List.Save(File);

  TWatchlist Again;
  Again.Load(File);
  ASSERT_EQ(Again.Rows().size(), 3u);
  const char* const Expected[][2] = {{"/data/EURUSD-M15.csv", "EURUSD"}, {"/data/export.txt", "Gold"},
                                      {"/data/GBPUSD-H1.csv", "GBPUSD"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Again.Rows()[i].File, Expected[i][0]);
    EXPECT_EQ(Again.Rows()[i].Instrument, Expected[i][1]);
  }
  EXPECT_FALSE(Again.Notify);

  // A hand-edited file: lines that mean nothing are skipped, CR LF is read.
  WriteBytes(File, "# Quorvane watchlist\r\nFile=\r\ngarbage\r\nFile=/data/a.csv\tA\r\n");
  Again.Load(File);
  ASSERT_EQ(Again.Rows().size(), 1u);
  EXPECT_EQ(Again.Rows()[0].Instrument, "A");
  EXPECT_TRUE(Again.Notify);
  // A name that ends in a carriage return (read from a line whose tab follows it) is written back whole.
  WriteBytes(File, "File=/data/b\r\t\n");
  Again.Load(File);
  Again.Save(File);
  Again.Load(File);
  ASSERT_EQ(Again.Rows().size(), 1u);
  EXPECT_EQ(Again.Rows()[0].File, "/data/b\r");
  EXPECT_EQ(Again.Rows()[0].Instrument, "b\r");

  Again.Load(PathOf("missing"));
  EXPECT_TRUE(Again.Rows().empty());
}

}  // namespace
