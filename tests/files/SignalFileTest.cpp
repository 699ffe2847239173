/*
 * Checks that WriteSignalFile and ReadSignalFile round-trip a TSignalRecord through files in a
 * temporary folder. FullRecord builds a record with a distinct value in every key, and ExpectSame
 * compares two records field by field. The tests cover several cases: a short long-term series
 * padded with zeros, defaults for missing or malformed keys, exact round trips of doubles and of
 * texts with spaces or quotes, and byte-identical rewrites. They also check that binary content,
 * missing files and pipes raise EInOutError. Searches in the written bytes show that keys are
 * written one per line with CRLF line ends.
 */
#include "files/SignalFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>

#include "../rtl/TemporaryFolder.h"
#include "rtl/Exceptions.h"

namespace qv {
namespace {

using SignalFileTest = test::TemporaryFolderTest;

// A record with a different value in every key.
TSignalRecord FullRecord() {
  TSignalRecord R;
  for (int i = 0; i < 10; ++i) {
    R.ShortTermPrices[static_cast<std::size_t>(i)] = "1.08" + std::to_string(10 + i);
    R.LongTermPrices[static_cast<std::size_t>(i)] = "1.09" + std::to_string(10 + i);
  }
  R.ShortTermAdd = "1.5";
  // A comma here, unlike the points elsewhere, checks that the text is kept as written and not
  // read as a number.
  R.LongTermAdd = "1,6";
  R.SumSignal = {1.0811, 1.0812, 1.0813, 1.0814, 1.0815, 1.0816, 1.0817, 1.0818, 1.0819, 1.082, 1.0855};
  R.SumSignal_2.assign(LongTermSlots, 0.0);
  // Slot i holds 1.2 + i/1000, so slot 10 is 1.21, the value the padding test expects to see
  // written.
  for (int i = 0; i < LongTermSlots; ++i) R.SumSignal_2[static_cast<std::size_t>(i)] = 1.2 + i / 1000.0;
  R.TimeFrame = 3;
  R.Market = 2;
  R.Currency = 13;
  R.BuySell = 1;
  R.BuySell_2 = 2;
  R.StopLossShort = "1.0850";
  R.TakeProfitShort = "1.0790";
  R.PredictedPriceShort = "1.0855";
  R.StopLossLong = "1.0865";
  R.TakeProfitLong = "1.0775";
  R.PredictedPriceLong = "1.0801";
  R.ShortTermProbability = "Buy 26.61% Sell 73.39%";
  R.LongTermProbability = "Buy 45.00% Sell 55.00%";
  R.ShortTermNoData = false;
  R.LongTermNoData = true;
  R.NotCalculated = false;
  return R;
}

void ExpectSame(const TSignalRecord& A, const TSignalRecord& B) {
  EXPECT_EQ(A.ShortTermPrices, B.ShortTermPrices);
  EXPECT_EQ(A.ShortTermAdd, B.ShortTermAdd);
  EXPECT_EQ(A.LongTermPrices, B.LongTermPrices);
  EXPECT_EQ(A.LongTermAdd, B.LongTermAdd);
  EXPECT_EQ(A.SumSignal, B.SumSignal);
  EXPECT_EQ(A.SumSignal_2, B.SumSignal_2);
  EXPECT_EQ(A.TimeFrame, B.TimeFrame);
  EXPECT_EQ(A.Market, B.Market);
  EXPECT_EQ(A.Currency, B.Currency);
  EXPECT_EQ(A.BuySell, B.BuySell);
  EXPECT_EQ(A.BuySell_2, B.BuySell_2);
  EXPECT_EQ(A.StopLossShort, B.StopLossShort);
  EXPECT_EQ(A.TakeProfitShort, B.TakeProfitShort);
  EXPECT_EQ(A.PredictedPriceShort, B.PredictedPriceShort);
  EXPECT_EQ(A.StopLossLong, B.StopLossLong);
  EXPECT_EQ(A.TakeProfitLong, B.TakeProfitLong);
  EXPECT_EQ(A.PredictedPriceLong, B.PredictedPriceLong);
  EXPECT_EQ(A.ShortTermProbability, B.ShortTermProbability);
  EXPECT_EQ(A.LongTermProbability, B.LongTermProbability);
  EXPECT_EQ(A.ShortTermNoData, B.ShortTermNoData);
  EXPECT_EQ(A.LongTermNoData, B.LongTermNoData);
  EXPECT_EQ(A.NotCalculated, B.NotCalculated);
}

TEST_F(SignalFileTest, ARecordReadsBackKeyForKey) {
  const TSignalRecord Written = FullRecord();
  WriteSignalFile(PathOf("a.SAV"), Written);
  ExpectSame(ReadSignalFile(PathOf("a.SAV")), Written);
}

TEST_F(SignalFileTest, AShorterSeriesFillsItsSlotsWithZeros) {
  TSignalRecord R = FullRecord();
  R.SumSignal_2.resize(11);
  WriteSignalFile(PathOf("b.SAV"), R);
  const std::string Text = ReadBytes(PathOf("b.SAV"));
  // Key names append the index with no separator, so slot 10 of SumSignal_2 is "SumSignal_210".
  // After resize(11), slot 10 keeps 1.21 and slot 11 onward are written as 0.
  EXPECT_NE(Text.find("\r\nSumSignal_210=1.21\r\nSumSignal_211=0\r\n"), std::string::npos);
  // The padded key SumSignal_250 sits directly before TimeFrame, so padding runs through slot 50.
  EXPECT_NE(Text.find("\r\nSumSignal_250=0\r\nTimeFrame=3\r\n"), std::string::npos);
  // Reading restores the full LongTermSlots length, whatever was written.
  EXPECT_EQ(ReadSignalFile(PathOf("b.SAV")).SumSignal_2.size(), static_cast<std::size_t>(LongTermSlots));
}

TEST_F(SignalFileTest, MissingAndMalformedKeysGiveTheirDefaults) {
  // Line ends are plain LF here. BuySell under [Other] is ignored. "abc" and "x" fall back to 0.
  // "$1F" is read as hexadecimal 31. "yes" and "2" both count as true.
  WriteBytes(PathOf("c.SAV"), "[Other]\nBuySell=1\n[Main]\nSumSignal3=abc\nTimeFrame=x\nNotCalculated=yes\n"
                              "Market=$1F\nLongTermNoData=2\n");
  const TSignalRecord R = ReadSignalFile(PathOf("c.SAV"));
  EXPECT_EQ(R.ShortTermPrices[0], "");
  EXPECT_EQ(R.SumSignal, std::vector<double>(ShortTermSlots, 0.0));
  EXPECT_EQ(R.SumSignal_2, std::vector<double>(LongTermSlots, 0.0));
  EXPECT_EQ(R.BuySell, 0);  // only section "Main" counts
  EXPECT_EQ(R.TimeFrame, 0);
  EXPECT_EQ(R.Market, 31);
  EXPECT_TRUE(R.NotCalculated);
  EXPECT_TRUE(R.LongTermNoData);
  EXPECT_FALSE(R.ShortTermNoData);
}

TEST_F(SignalFileTest, NumbersReadBackToTheSameValue) {
  // Extremes a short format would lose: the largest double, the smallest subnormal and normal
  // values, 0.1+0.2, which needs 17 digits, 1e21, and negative zero.
  const double Values[] = {1.7976931348623157e308, -1.7976931348623157e308, 1.0 / 3, 0.1 + 0.2, 5e-324,
                           2.2250738585072014e-308, 1e21, 123456789012345678.0, 1.2 + 7 / 1000.0, -0.0};
  TSignalRecord R = FullRecord();
  R.SumSignal_2.assign(std::begin(Values), std::end(Values));
  WriteSignalFile(PathOf("n.SAV"), R);
  const TSignalRecord Read = ReadSignalFile(PathOf("n.SAV"));
  for (std::size_t i = 0; i < std::size(Values); ++i) {
    SCOPED_TRACE(Values[i]);
    EXPECT_EQ(Read.SumSignal_2[i], Values[i]);
  }
  // Values whose 15 digits read back are written as they always were.
  const std::string Text = ReadBytes(PathOf("n.SAV"));
  EXPECT_NE(Text.find("\r\nSumSignal0=1.0811\r\n"), std::string::npos);
  EXPECT_NE(Text.find("\r\nSumSignal_26=1E21\r\n"), std::string::npos);
  // Values holds ten entries, so slot 10 is padding and is written as 0.
  EXPECT_NE(Text.find("\r\nSumSignal_210=0\r\n"), std::string::npos);
}

TEST_F(SignalFileTest, TextsReadBackExactlyAndRewriteToTheSameBytes) {
  // Leading or trailing blanks, lone or paired quotes, a comma and the empty text must all come
  // back exactly.
  const char* Texts[] = {" 1.1", "1.1 ", "\t1.5", "  ", "\"1.2\"", "\"", "\"a", "a\"b\"", "1,3358", "", "Buy 62.43% Sell 37.57%"};
  for (const char* Text : Texts) {
    SCOPED_TRACE(std::string("[") + Text + "]");
    TSignalRecord R = FullRecord();
    R.ShortTermPrices[0] = Text;
    R.PredictedPriceLong = Text;
    WriteSignalFile(PathOf("t.SAV"), R);
    const std::string Once = ReadBytes(PathOf("t.SAV"));
    EXPECT_EQ(ReadSignalFile(PathOf("t.SAV")).ShortTermPrices[0], Text);
    EXPECT_EQ(ReadSignalFile(PathOf("t.SAV")).PredictedPriceLong, Text);
    // A second write of the same record must reproduce the first file byte for byte.
    WriteSignalFile(PathOf("t.SAV"), R);
    EXPECT_EQ(ReadBytes(PathOf("t.SAV")), Once);
  }
  // A plain text is written as it stands, so that other readers see it unchanged.
  EXPECT_NE(ReadBytes(PathOf("t.SAV")).find("\r\nShortTermProbability=Buy 26.61% Sell 73.39%\r\n"), std::string::npos);
}

TEST_F(SignalFileTest, AFileThatIsNoTextIsRefused) {
  // The explicit length keeps the embedded NUL and control bytes, which a C string would cut off.
  WriteBytes(PathOf("d.SAV"), std::string("[Main]\nVal_1_01=x\0\x01", 20));
  EXPECT_THROW(ReadSignalFile(PathOf("d.SAV")), EInOutError);
  EXPECT_THROW(ReadSignalFile(PathOf("missing.SAV")), EInOutError);
  // A pipe is refused at once instead of waiting for a writer.
  ::alarm(20);
  // The alarm armed above ends the process if opening the pipe blocks, so a hang becomes a
  // failure. It is cancelled once the read returns.
  ASSERT_EQ(::mkfifo(PathOf("pipe.SAV").c_str(), 0600), 0);
  try {
    ReadSignalFile(PathOf("pipe.SAV"));
    // Reached only when ReadSignalFile returns instead of throwing.
    ADD_FAILURE() << "no error raised";
  } catch (const EInOutError& Error) {
    EXPECT_EQ(Error.Message(), "Access denied (" + PathOf("pipe.SAV") + " is a pipe)");
  }
  ::alarm(0);
}

}  // namespace
}  // namespace qv
