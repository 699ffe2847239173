// Scanning many exports: each is read as the Load command reads it into a new window and
// computed as Calculate computes it; a file being written is read once it is complete.
#include "watch/Scan.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "../calculator/WindowFixture.h"
#include "files/PriceExports.h"
#include "rtl/SysUtils.h"

using namespace qv;
using namespace std::chrono_literals;

namespace {

const std::string Examples = QUORVANE_EXAMPLES_DIR "/";

TEST(InstrumentOfTest, TakesTheInstrumentAndTimeFrameFromTheFileName) {
  struct Case {
    const char* File;
    const char* Instrument;
    std::optional<int> TimeFrame;
  };
  const Case Cases[] = {
      {"/data/EURUSD-M15.csv", "EURUSD", 1},
      {"EURUSD-H1-export.csv", "EURUSD", 3},
      {"gbp_usd_d1.txt", "gbp_usd", 5},
      {"US30 w1.xml", "US30", 6},
      {"M5.csv", "M5", std::nullopt},          // a code alone names no instrument
      {"EURUSD15.csv", "EURUSD15", std::nullopt},
      {"XAUUSD-H2.csv", "XAUUSD-H2", std::nullopt},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.File);
    const TFileName Name = InstrumentOf(C.File);
    EXPECT_EQ(Name.Instrument, C.Instrument);
    EXPECT_EQ(Name.TimeFrame, C.TimeFrame);
  }
}

struct ScanTest : test::WindowTest {
  TScanSettings Settings() const {
    TScanSettings S;
    S.OptionsFile = PathOf("SYS");  // the time frame is the one the name gives, as a window loading it takes
    return S;
  }
};

// One signal, three callers: a scan reads what Load puts into the fields and computes what
// Calculate computes from them, with one training and with several.
TEST_F(ScanTest, ReadsAsLoadAndComputesAsCalculate) {
  struct Case {
    const char* File;
    const char* LastTime;
    int Runs;
  };
  const Case Cases[] = {{"EURUSD-M15.csv", "2024.03.05 21:45", 1},
                        {"EURUSD-H1-export.csv", "2024.03.07 15:00:00", 3},
                        {"EURUSD-D1.txt", "01/03/2024", 1},
                        {"EURUSD-H4.xml", "03/08/2024 20:00", 1}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.File);
    const std::string File = Examples + C.File;
    TScanSettings S = Settings();
    S.Runs = C.Runs;
    S.Seed = 11;
    const TScanInput In = ScanInputOf(File, ReadExportText(File), S);

    const auto Window = NewWindow();
    ASSERT_EQ(Window->LoadFromFile(File), TCommandOutcome::Done);
    EXPECT_EQ(In.Prices, Window->Memo5.Count());
    EXPECT_EQ(In.LastPrice, Trim(Window->Edit(10).Text()));
    EXPECT_EQ(In.LastTime, C.LastTime);
    ASSERT_EQ(In.Short.Prices.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(In.Short.Prices[static_cast<std::size_t>(i)], StrToFloat(Window->Edit(i + 1).Text()));
    EXPECT_EQ(In.Long.Prices.size(), static_cast<std::size_t>(std::min(50, Window->Memo5.Count())));
    EXPECT_EQ(In.Long.Prices.back(), StrToFloat(Window->Memo5[Window->Memo5.Count() - 1]));

    const std::optional<std::vector<TScanResult>> Results = TScanner().Run(std::vector<TScanRead>{{In, {}}}, S);
    ASSERT_TRUE(Results);
    const TScanResult& R = Results->front();
    ASSERT_TRUE(R.Ok()) << R.Error;
    EXPECT_EQ(R.Seed, 11u);
    Window->TrainingsPerSignal = C.Runs;
    SetRepeatableSeed(11);
    ASSERT_EQ(Window->CalculateButtonClick(), TCommandOutcome::Done);
    ASSERT_TRUE(Script.Errors.empty()) << Script.Errors.front();
    struct Series {
      const TScanSeries& Scanned;
      int Kind;
      float Buy, Sell;
      const TLabelState &Probability, &Predicted, &StopLoss;
    };
    const Series Both[] = {{R.Short, Window->BuySell, Window->ShortTermBuy, Window->ShortTermSell, Window->Label1,
                            Window->PredictedPriceShortStaticText, Window->StopLossShortStaticText},
                           {R.Long, Window->BuySell_2, Window->LongTermBuy, Window->LongTermSell, Window->Label2,
                            Window->PredictedPriceLongStaticText, Window->StopLossLongStaticText}};
    for (const Series& Each : Both) {
      EXPECT_FALSE(Each.Scanned.NoData);
      EXPECT_EQ(Each.Scanned.Decision.Kind, Each.Kind);
      EXPECT_EQ(Each.Scanned.Decision.Buy, Each.Buy);
      EXPECT_EQ(Each.Scanned.Decision.Sell, Each.Sell);
      EXPECT_EQ(Each.Scanned.Texts.Probability, Each.Probability.Caption());
      EXPECT_EQ(Each.Scanned.Texts.Predicted, Each.Predicted.Caption());
      EXPECT_EQ(Each.Scanned.Texts.StopLoss, Each.StopLoss.Caption());
      EXPECT_EQ(Each.Scanned.Consensus.Runs, C.Runs > 1 ? C.Runs : 0);
    }
  }
}

TEST_F(ScanTest, EachFileGivesItsResultOrTheSystemsError) {
  std::string Ten;
  for (int i = 0; i < 10; ++i) Ten += "2024.01.02,00:00,1,1,1,1.08" + std::to_string(10 + i) + ",5\n";
  struct Case {
    const char* Name;
    std::string Bytes;  // empty: no such file
    const char* Error;  // empty: computed
  };
  const Case Cases[] = {
      {"ten.csv", Ten, ""},
      {"missing.csv", "", "File not found."},
      {"prices.dat", Ten, "Unsupported file format!"},
      {"three.csv", "d,t,1,1,1,1.1,0\nd,t,1,1,1,1.2,0\nd,t,1,1,1,1.3,0\n",
       "'' is not a valid floating point value (three.csv holds 3 prices, fewer than ten)"},
      {"bad-price.csv", Ten + "d,t,1,1,1,abc,0\n", "'abc' is not a valid floating point value (price 11 of the 11 in bad-price.csv)"},
      {"huge-old-price.csv", "d,t,1,1,1,2222222222,0\n" + Ten,
       "'2222222222' is not a usable price: a price must lie between -1000000000 and 1000000000 (price 1 of the 11 loaded)"},
      {"short-line.csv", Ten + "d,t,1,1\n", "List index out of bounds (5) on line 11 of short-line.csv."},
      {"binary.csv", Ten + std::string("d,t,1,1,1,1.1\0,0\n", 18), "File is not a text file."},
  };
  std::vector<std::string> Files;
  for (const Case& C : Cases) {
    if (!C.Bytes.empty()) WriteBytes(PathOf(C.Name), C.Bytes);
    Files.push_back(PathOf(C.Name));
  }
  TScanSettings S = Settings();
  S.Seed = 3;
  const std::vector<TScanRead> Reads = ReadScanFiles(Files, S);
  const std::optional<std::vector<TScanResult>> Results = TScanner().Run(Reads, S);
  ASSERT_TRUE(Results);
  ASSERT_EQ(Results->size(), std::size(Cases));
  for (std::size_t i = 0; i < Results->size(); ++i) {
    SCOPED_TRACE(Cases[i].Name);
    const TScanResult& R = (*Results)[i];
    EXPECT_EQ(R.File, Files[i]);
    EXPECT_EQ(R.Error, Cases[i].Error);
    EXPECT_EQ(R.Short.NoData, !R.Ok());
  }
  EXPECT_EQ((*Results)[0].Input.Prices, 10);
  EXPECT_EQ((*Results)[0].Input.LastPrice, "1.0819");
}

// One reading of a long export gives the scan its input, its newest bar's time (also after a
// byte-order mark and the newer column header) and, with a record asked for, only the bars the
// record looks at, counted from the file's first.
TEST_F(ScanTest, OneReadingGivesTheInputTheNewestTimeAndTheBarsOfTheRecord) {
  std::string Text = "\xEF\xBB\xBF<DATE>\t<TIME>\t<OPEN>\t<HIGH>\t<LOW>\t<CLOSE>\n";
  for (int i = 0; i < 2000; ++i)
    Text += "2024.01.02\t" + std::to_string(i) + "\t1.1\t1.2\t1.0\t1.1" + std::to_string(1000 + i % 7) + "\n";
  const std::string File = PathOf("EURUSD-H1.csv");
  WriteBytes(File, Text);
  TScanSettings S = Settings();
  S.RecordBars = 15;
  const std::vector<TScanRead> Reads = ReadScanFiles(std::vector<std::string>{File}, S);
  ASSERT_EQ(Reads[0].Error, "");
  EXPECT_EQ(Reads[0].Input.Prices, 2000);
  EXPECT_EQ(Reads[0].Input.LastTime, "2024.01.02 1999");
  ASSERT_TRUE(Reads[0].History) << Reads[0].HistoryError;
  EXPECT_EQ(Reads[0].History->Bars.size(), static_cast<std::size_t>(RecordHistoryBars(15)));
  EXPECT_EQ(Reads[0].History->Before, 2000 - RecordHistoryBars(15));
  EXPECT_EQ(Reads[0].History->Bars.back().Close, 1.11004);
  EXPECT_TRUE(Reads[0].History->HasRange && Reads[0].History->HasOpen);
}

// A file caught half-written is read once its last line is complete; one that stays
// half-written past the patience is said to be still being written.
TEST_F(ScanTest, AHalfWrittenFileIsReadOnceComplete) {
  std::string Lines;
  for (int i = 0; i < 12; ++i) Lines += "2024.01.02,00:00,1,1,1,1.08" + std::to_string(10 + i) + ",5\n";
  const std::string File = PathOf("EURUSD-M5.csv");
  WriteBytes(File, Lines + "2024.01.02,00:00,1,1,1,1.08");
  std::jthread Writer([&] {
    std::this_thread::sleep_for(300ms);
    std::ofstream(File, std::ios::app) << "99,5\n";
  });
  TScanSettings S = Settings();
  std::vector<TScanRead> Reads = ReadScanFiles(std::vector<std::string>{File}, S, 50ms, 10s);
  ASSERT_EQ(Reads[0].Error, "");
  EXPECT_EQ(Reads[0].Input.Prices, 13);
  EXPECT_EQ(Reads[0].Input.LastPrice, "1.0899");
  Writer.join();

  WriteBytes(File, Lines + "2024.01.02,00:00,1,1,1,1.08");
  Reads = ReadScanFiles(std::vector<std::string>{File}, S, 50ms, 300ms);
  EXPECT_EQ(Reads[0].Error, "The file is still being written.");
}

}  // namespace
