/*
 * Checks how price exports are read: the field helpers NextField, SplitFields and TextBetween, the
 * CSV, TXT and XML readers that append closing prices as text to a TStringList, ReadPriceHistory,
 * which parses closes with opens, highs and lows where the format names them, and ReadExport,
 * which runs several readers over one file. The fixture writes each case's bytes to a temporary
 * file, and CheckRead compares the error type, its message and the list, which holds an earlier
 * entry first so appends and partial results show. Short lines raise EStringListError with the
 * index, line and file name; unreadable files raise EInOutError.
 */
#include "files/PriceExports.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "../ErrorMessage.h"
#include "../rtl/TemporaryFolder.h"
#include "rtl/Classes.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

namespace qv {
namespace {

using Strings = std::vector<std::string>;
using TReader = void (*)(const std::string&, TStringList&);

// ---------------------------------------------------------------------------------------
// Fields of a line

TEST(NextFieldTest, ReadsOneFieldAndStopsOnTheSeparatorAfterIt) {
  struct Case {
    const char* Line;
    std::size_t From;
    const char* Field;
    std::size_t To;
    bool Ended;
  };
  // Separators are comma and tab. Leading separators are skipped, the field runs to the next
  // separator and Position stops on it; the result is true only when the field reached the line's
  // end. So "\t,abc\t" from 0 gives abc and stops on the final tab at 5, not ended, and "a," from
  // 1 skips the comma and gives an empty field, ended at 2.
  const Case Cases[] = {
      {"a,b", 0, "a", 1, false},
      {"a,b", 1, "b", 3, true},
      {"", 0, "", 0, true},
      {",,", 0, "", 2, true},
      {"a,", 0, "a", 1, false},
      {"a,", 1, "", 2, true},
      {"\t,abc\t", 0, "abc", 5, false},
      {"abc", 0, "abc", 3, true},
      {"abc", 1, "bc", 3, true},
      {"a b;c", 0, "a b;c", 5, true},  // blanks and semicolons separate nothing
      {"ab", 7, "", 2, true},           // a position past the end is the end
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(std::string("'") + Row.Line + "' from " + std::to_string(Row.From));
    std::size_t Position = Row.From;
    // "stale" shows that the field is overwritten even when the result is empty.
    std::string Field = "stale";
    EXPECT_EQ(NextField(Row.Line, Position, Field), Row.Ended);
    EXPECT_EQ(Field, Row.Field);
    EXPECT_EQ(Position, Row.To);
  }
}

// A trailing separator costs one more call: after b the last tab is skipped and an empty field
// comes back as the end.
TEST(NextFieldTest, WalkingALineEndsWithTheFieldInProgress) {
  struct Case {
    const char* Line;
    std::vector<std::pair<std::string, bool>> Calls;  // field and "ended" of each call
  };
  const Case Cases[] = {
      {",a,,b\t", {{"a", false}, {"b", false}, {"", true}}},
      {"x,y", {{"x", false}, {"y", true}}},
      {"", {{"", true}}},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Line);
    std::vector<std::pair<std::string, bool>> Calls;
    std::size_t Position = 0;
    std::string Field;
    bool Ended = false;
    // The cap of ten calls ends the loop if ended never comes.
    while (!Ended && Calls.size() < 10) {
      Ended = NextField(Row.Line, Position, Field);
      Calls.emplace_back(Field, Ended);
    }
    EXPECT_EQ(Calls, Row.Calls);
  }
}

TEST(SplitFieldsTest, ReplacesTheListByTheNonEmptyFields) {
  struct Case {
    const char* Line;
    Strings Fields;
  };
  // Empty fields are dropped, so runs of separators and separators at either end leave nothing,
  // while blanks stay part of a field.
  const Case Cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a,b\tc", {"a", "b", "c"}},
      {"a,,b", {"a", "b"}},
      {",a,b,", {"a", "b"}},
      {"\t\t,", {}},
      {" a , b ", {" a ", " b "}},
      {"2024.01.02,13:15,1.0851,1.0862,1.0848,1.0857,415",
       {"2024.01.02", "13:15", "1.0851", "1.0862", "1.0848", "1.0857", "415"}},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Line);
    TStringList List;
    // The old entry shows the list is replaced, not appended to.
    List.Add("old");
    int Changes = 0;
    List.OnChange = [&Changes](TObject*) { ++Changes; };
    SplitFields(Row.Line, &List);
    EXPECT_EQ(List.Items(), Row.Fields);
    // Exactly one change notification per call, even when the result is empty.
    EXPECT_EQ(Changes, 1);
  }
}

TEST(SplitFieldsTest, RefusesAMissingList) {
#ifdef NDEBUG
  // Release builds throw std::invalid_argument; other builds stop on an assertion carrying this
  // text.
  EXPECT_THROW(SplitFields("a,b", nullptr), std::invalid_argument);
#else
  EXPECT_DEATH(SplitFields("a,b", nullptr), "SplitFields needs a list");
#endif
}

TEST(TextBetweenTest, TakesTheTrimmedTextBetweenTheTags) {
  struct Case {
    const char* Line;
    const char* Start;
    const char* End;
    const char* Text;
  };
  // The text after the start tag up to the first end tag found from the start tag's position,
  // trimmed of blanks and control characters. Only the first pair counts; a line lacking either
  // tag, or with the end tag only before the start tag, gives empty text.
  const Case Cases[] = {
      {"<Cell><Data ss:Type=\"Number\" >1.0850</Data></Cell>", "<Data ss:Type=\"Number\" >", "</Data>", "1.0850"},
      {"<a> \t1.5 \r\x01</b>", "<a>", "</b>", "1.5"},
      {"<a>1</b><a>2</b>", "<a>", "</b>", "1"},
      {"</b>x<a>y</b>", "<a>", "</b>", "y"},
      {"<a></b>", "<a>", "</b>", ""},
      {"no tags", "<a>", "</b>", ""},
      {"<a>open only", "<a>", "</b>", ""},
      {"close only</b>", "<a>", "</b>", ""},
      {"</b>before<a>", "<a>", "</b>", ""},
      {"<ab>x</ab>", "<ab>", "b>", ""},  // the end tag found first lies inside the start tag
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Line);
    EXPECT_EQ(TextBetween(Row.Line, Row.Start, Row.End), Row.Text);
  }
}

// ---------------------------------------------------------------------------------------
// The readers

enum class Fails { No, ListIndex, InOut };

// One reader run: which reader, the file's bytes, the prices it must append, and which error it
// must raise, if any.
struct ReaderCase {
  const char* Name;
  TReader Read;
  std::string Bytes;    // the whole file
  Strings Prices;       // what the list holds afterwards, after its earlier entry
  Fails Error;
  const char* Message;  // the error's text when it fails
};

class PriceExportsTest : public test::TemporaryFolderTest {
protected:
  // Reads a file holding Bytes into a list that already holds one entry and checks it.
  void Check(const ReaderCase& Row) {
    // Every case rewrites the same file name, so the messages that name the file always say
    // export.dat.
    SCOPED_TRACE(Row.Name);
    const std::string Path = PathOf("export.dat");
    WriteBytes(Path, Row.Bytes);
    CheckRead(Row.Read, Path, Row.Prices, Row.Error, Row.Message);
  }

  // Static so tests can read paths they set up themselves, such as folders and pipes. Only the two
  // error types the readers raise are caught; any other exception escapes and fails the test.
  static void CheckRead(TReader Read, const std::string& Path, const Strings& Prices, Fails Error,
                        const char* Message) {
    TStringList List;
    // The earlier entry shows readers append; the expected list keeps it first, followed by any
    // prices taken before an error.
    List.Add("earlier");
    Fails Raised = Fails::No;
    std::string Text;
    try {
      Read(Path, List);
    } catch (const EStringListError& E) {
      Raised = Fails::ListIndex;
      Text = E.Message();
    } catch (const EInOutError& E) {
      Raised = Fails::InOut;
      Text = E.Message();
    }
    EXPECT_EQ(Raised, Error);
    if (Error != Fails::No) {
      EXPECT_EQ(Text, Message);
    }
    Strings Expected{"earlier"};
    Expected.insert(Expected.end(), Prices.begin(), Prices.end());
    EXPECT_EQ(List.Items(), Expected);
  }
};

// Classic CSV: the close is field index 5 of each line, counting only non-empty fields, so an
// empty field shifts the rest, and a line with fewer than six fields raises an error naming index
// 5, the line and the file, while prices from earlier lines stay in the list.
TEST_F(PriceExportsTest, CsvTakesTheSixthFieldOfEveryLine) {
  const std::string Twelve =
      "2024.03.04,10:00,1.08512,1.08547,1.08490,1.08531,412\n"
      "2024.03.04,10:15,1.08531,1.08560,1.08518,1.08544,388\n"
      "2024.03.04,10:30,1.08544,1.08551,1.08497,1.08502,455\n"
      "2024.03.04,10:45,1.08502,1.08529,1.08481,1.08520,397\n"
      "2024.03.04,11:00,1.08520,1.08588,1.08515,1.08576,502\n"
      "2024.03.04,11:15,1.08576,1.08590,1.08544,1.08553,361\n"
      "2024.03.04,11:30,1.08553,1.08569,1.08522,1.08530,344\n"
      "2024.03.04,11:45,1.08530,1.08541,1.08473,1.08488,478\n"
      "2024.03.04,12:00,1.08488,1.08512,1.08466,1.08509,420\n"
      "2024.03.04,12:15,1.08509,1.08533,1.08495,1.08527,315\n"
      "2024.03.04,12:30,1.08527,1.08574,1.08520,1.08561,389\n"
      "2024.03.04,12:45,1.08561,1.08563,1.08519,1.08535,402\n";
  // Has no line end; used alone and inside longer files.
  const std::string Line = "2024.03.04,10:00,1.1,1.3,1.0,1.2,7";
  const ReaderCase Cases[] = {
      {"twelve lines of seven fields", ReadCsvPrices, Twelve,
       {"1.08531", "1.08544", "1.08502", "1.08520", "1.08576", "1.08553", "1.08530", "1.08488", "1.08509", "1.08527",
        "1.08561", "1.08535"},
       Fails::No, ""},
      {"empty field shifts the following fields", ReadCsvPrices, "2024.03.04,10:00,1.1,,1.3,1.0,1.2,7\n", {"1.2"},
       Fails::No, ""},
      {"separators at both ends make no field", ReadCsvPrices, ",,2024.03.04,10:00,1.1,1.3,1.0,1.2,\n", {"1.2"},
       Fails::No, ""},
      {"tabs separate too", ReadCsvPrices, "2024.03.04\t10:00\t1.1,1.3\t1.0\t1.2\n", {"1.2"}, Fails::No, ""},
      {"blanks stay in the field", ReadCsvPrices, "a,b,c,d,e, 1.2 ,g\n", {" 1.2 "}, Fails::No, ""},
      {"no line end after the last line", ReadCsvPrices, Line, {"1.2"}, Fails::No, ""},
      {"empty file", ReadCsvPrices, "", {}, Fails::No, ""},
      {"line of five fields", ReadCsvPrices, Line + "\na,b,c,d,e\n" + Line + "\n", {"1.2"}, Fails::ListIndex,
       "List index out of bounds (5) on line 2 of export.dat"},
      {"empty line", ReadCsvPrices, Line + "\n\n" + Line + "\n", {"1.2"}, Fails::ListIndex,
       "List index out of bounds (5) on line 2 of export.dat"},
      {"line of separators only", ReadCsvPrices, ",,\t,,,,,\n", {}, Fails::ListIndex,
       "List index out of bounds (5) on line 1 of export.dat"},
  };
  for (const ReaderCase& Row : Cases) Check(Row);
}

// A first line starting with <DATE> names the columns and the close comes from its <CLOSE> column:
// index 5 intraday, 4 daily. A bracketed line without <CLOSE>, a worded header, or a header on a
// later line is read as data, and its sixth field becomes a price.
TEST_F(PriceExportsTest, CsvWithTheNewerColumnHeaderTakesTheCloseColumn) {
  const ReaderCase Cases[] = {
      {"intraday export", ReadCsvPrices,
       "<DATE>\t<TIME>\t<OPEN>\t<HIGH>\t<LOW>\t<CLOSE>\t<TICKVOL>\t<VOL>\t<SPREAD>\r\n"
       "2024.03.04\t10:00:00\t1.08512\t1.08547\t1.08490\t1.08531\t412\t0\t2\r\n"
       "2024.03.04\t11:00:00\t1.08531\t1.08560\t1.08518\t1.08544\t388\t0\t1\r\n",
       {"1.08531", "1.08544"}, Fails::No, ""},
      {"daily export has no time column", ReadCsvPrices,
       "<DATE>\t<OPEN>\t<HIGH>\t<LOW>\t<CLOSE>\t<TICKVOL>\t<VOL>\t<SPREAD>\n"
       "2024.03.04\t1.08512\t1.08647\t1.08390\t1.08431\t91412\t0\t2\n",
       {"1.08431"}, Fails::No, ""},
      {"header after a byte-order mark", ReadCsvPrices,
       "\xEF\xBB\xBF<DATE>\t<OPEN>\t<HIGH>\t<LOW>\t<CLOSE>\n2024.03.04\t1.1\t1.3\t1.0\t1.2\n", {"1.2"}, Fails::No, ""},
      {"header only", ReadCsvPrices, "<DATE>\t<TIME>\t<OPEN>\t<HIGH>\t<LOW>\t<CLOSE>\n", {}, Fails::No, ""},
      {"line lacking the close column", ReadCsvPrices,
       "<DATE>\t<OPEN>\t<HIGH>\t<LOW>\t<CLOSE>\n2024.03.04\t1.1\t1.3\t1.0\t1.2\n2024.03.05\t1.2\t1.3\t1.1\n", {"1.2"},
       Fails::ListIndex, "List index out of bounds (4) on line 3 of export.dat"},
      {"header in words is an ordinary line", ReadCsvPrices,
       "Date,Time,Open,High,Low,Close,Volume\n2024.03.04,10:00,1.1,1.3,1.0,1.2,7\n", {"Close", "1.2"}, Fails::No, ""},
      {"bracketed line without a close column is an ordinary line", ReadCsvPrices,
       "<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<LAST>,<VOL>\n2024.03.04,10:00,1.1,1.3,1.0,1.2,7\n", {"<LAST>", "1.2"},
       Fails::No, ""},
      {"header on the second line is an ordinary line", ReadCsvPrices,
       "2024.03.04,10:00,1.1,1.3,1.0,1.2,7\n<DATE>\t<TIME>\t<OPEN>\t<HIGH>\t<LOW>\t<CLOSE>\t<VOL>\n", {"1.2", "<CLOSE>"},
       Fails::No, ""},
  };
  for (const ReaderCase& Row : Cases) Check(Row);
}

// TXT: the first three lines are skipped whatever they hold, empty ones included, and the close is
// field index 4; a short line reports index 4 with its line number counted from the file's start.
TEST_F(PriceExportsTest, TxtIgnoresThreeLinesAndTakesTheFifthField) {
  const ReaderCase Cases[] = {
      {"first three lines ignored even with prices", ReadTxtPrices,
       "1,2,3,4,9.1\n1,2,3,4,9.2\n1,2,3,4,9.3\n2024-03-04,1.1,1.3,1.0,1.2\n2024-03-05\t1.2\t1.4\t1.1\t1.3\t88\n",
       {"1.2", "1.3"}, Fails::No, ""},
      {"only the three header lines", ReadTxtPrices, "EUR/USD\nDaily\nDate,Open,High,Low,Close\n", {}, Fails::No, ""},
      {"fewer than three lines", ReadTxtPrices, "EUR/USD\n", {}, Fails::No, ""},
      {"empty header lines count", ReadTxtPrices, "\n\n\na,b,c,d,1.5\n", {"1.5"}, Fails::No, ""},
      {"line of four fields", ReadTxtPrices, "h\nh\nh\na,b,c,d,1.5\na,b,c,d\na,b,c,d,1.6\n", {"1.5"}, Fails::ListIndex,
       "List index out of bounds (4) on line 5 of export.dat"},
      {"empty line after the header", ReadTxtPrices, "h\nh\nh\na,b,c,d,1.5\n\n", {"1.5"}, Fails::ListIndex,
       "List index out of bounds (4) on line 5 of export.dat"},
  };
  for (const ReaderCase& Row : Cases) Check(Row);
}

// Decimal commas come out as decimal points; in these lines the commas are decimal commas rather
// than separators. Between semicolons an empty column keeps its place, so a;b;;d;e;1,5;g still
// gives index 5.
TEST_F(PriceExportsTest, SpreadsheetLinesWithDecimalCommasGiveTheirPrices) {
  const ReaderCase Cases[] = {
      {"tabs and decimal commas under the newer header", ReadCsvPrices,
       "<DATE>\t<TIME>\t<OPEN>\t<HIGH>\t<LOW>\t<CLOSE>\n2024.03.04\t10:00\t1,08512\t1,08547\t1,08490\t1,08531\n",
       {"1.08531"}, Fails::No, ""},
      {"tabs and decimal commas, classic columns", ReadCsvPrices, "2024.03.04\t10:00\t1,1\t1,3\t1,0\t1,2\t7\n",
       {"1.2"}, Fails::No, ""},
      {"semicolons and decimal commas", ReadCsvPrices, "04.03.2024;10:00;1,08512;1,08547;1,08490;1,08531;412\n",
       {"1.08531"}, Fails::No, ""},
      {"semicolons and decimal points", ReadCsvPrices, "2024.03.04;10:00;1.1;1.3;1.0;1.2;7\n", {"1.2"}, Fails::No, ""},
      {"an empty column between semicolons keeps its place", ReadCsvPrices, "a;b;;d;e;1,5;g\n", {"1.5"}, Fails::No, ""},
      {"a semicolon line lacking the price", ReadCsvPrices, "a;1,2;c\n", {}, Fails::ListIndex,
       "List index out of bounds (5) on line 1 of export.dat"},
      {"txt with semicolons", ReadTxtPrices,
       "EUR/USD, Daily\nDealBook 360 chart data\nDate;Open;High;Low;Close\n22/01/2024;1,0892;1,0915;1,0870;1,0887\n",
       {"1.0887"}, Fails::No, ""},
  };
  for (const ReaderCase& Row : Cases) Check(Row);
  // The history reads the same way, highs and lows included.
  const std::string Path = PathOf("comma.csv");
  WriteBytes(Path, "<DATE>\t<HIGH>\t<LOW>\t<CLOSE>\n2024.03.04\t1,08547\t1,08490\t1,08531\n");
  const TPriceHistory History = ReadPriceHistory(Path);
  EXPECT_EQ(History.Close, std::vector<double>{1.08531});
  EXPECT_EQ(History.High, std::vector<double>{1.08547});
  EXPECT_EQ(History.Low, std::vector<double>{1.08490});
  EXPECT_EQ(History.MostDecimals, 5);
}

// XML: numeric cells are counted across the whole file, not per row, and every fourth becomes a
// price. With five per row the fourth, eighth and twelfth fall on a4, b3 and c2; cells after the
// last multiple of four give nothing.
TEST_F(PriceExportsTest, XmlTakesEveryFourthNumericCellOfTheFile) {
  // A row of the spreadsheet export: a date cell, then one numeric cell per line.
  const auto Row = [](std::initializer_list<const char*> Cells, const char* Opening = "<Data ss:Type=\"Number\" >") {
    std::string Text = "<Row>\n <Cell><Data ss:Type=\"String\">2024-03-04</Data></Cell>\n";
    for (const char* Cell : Cells) Text += std::string(" <Cell>") + Opening + Cell + "</Data></Cell>\n";
    return Text + "</Row>\n";
  };
  // The same opening tag without the blank before the closing bracket; both spellings count.
  const char* Tight = "<Data ss:Type=\"Number\">";
  // Only the first numeric cell on a line counts, so a line of two yields one; a cell whose
  // closing tag is on the next line still counts, with empty text.
  const ReaderCase Cases[] = {
      {"four cells per row", ReadXmlPrices,
       Row({"1.1", "1.3", "1.0", "1.2"}) + Row({"1.2", "1.4", "1.1", "1.35"}) + Row({"1.35", "1.5", "1.3", "1.45"}),
       {"1.2", "1.35", "1.45"}, Fails::No, ""},
      {"five cells per row move the chosen cell", ReadXmlPrices,
       Row({"a1", "a2", "a3", "a4", "a5"}) + Row({"b1", "b2", "b3", "b4", "b5"}) + Row({"c1", "c2", "c3", "c4", "c5"}),
       {"a4", "b3", "c2"}, Fails::No, ""},
      {"cells without the blank count alike", ReadXmlPrices,
       Row({"1.1", "1.3", "1.0", "1.2"}, Tight) + Row({"1.2", "1.4", "1.1", "1.35"}, Tight), {"1.2", "1.35"}, Fails::No,
       ""},
      {"both spellings in one file", ReadXmlPrices,
       Row({"1.1", "1.3"}) + Row({"1.0", "1.2"}, Tight) + Row({"2.1", "2.3"}, Tight) + Row({"2.0", "2.2"}),
       {"1.2", "2.2"}, Fails::No, ""},
      {"only the first cell of a line counts", ReadXmlPrices,
       "<Data ss:Type=\"Number\" >1</Data><Data ss:Type=\"Number\" >x</Data>\n"
       "<Data ss:Type=\"Number\">2</Data><Data ss:Type=\"Number\" >x</Data>\n"
       "<Data ss:Type=\"Number\" >3</Data><Data ss:Type=\"Number\">x</Data>\n"
       "<Data ss:Type=\"Number\">4</Data><Data ss:Type=\"Number\" >x</Data>\n",
       {"4"}, Fails::No, ""},
      {"leftover cells give no price", ReadXmlPrices, Row({"1", "2", "3", "4", "5", "6", "7"}), {"4"}, Fails::No, ""},
      {"string cells are ignored", ReadXmlPrices,
       Row({"1", "2"}) + "<Data ss:Type=\"String\">Close</Data>\n" + Row({"3", "4"}), {"4"}, Fails::No, ""},
      {"cell closed on the next line gives an empty price", ReadXmlPrices,
       Row({"1", "2", "3"}) + "<Data ss:Type=\"Number\" >4\n</Data>\n", {""}, Fails::No, ""},
      {"blanks around the cell text dropped", ReadXmlPrices, Row({"1", "2", "3", " \t1.25 "}), {"1.25"}, Fails::No, ""},
  };
  for (const ReaderCase& Row : Cases) Check(Row);
}

// CR LF, a lone CR and LF all end lines, and a UTF-8 byte-order mark at the start is dropped; when
// a separator follows it, the empty first field is dropped too.
TEST_F(PriceExportsTest, LineEndsAndByteOrderMarkLeaveNothingInTheFields) {
  const ReaderCase Cases[] = {
      {"CSV with CR LF", ReadCsvPrices, "d,t,o,h,l,1.1\r\nd,t,o,h,l,1.2\r\n", {"1.1", "1.2"}, Fails::No, ""},
      {"CSV with CR", ReadCsvPrices, "d,t,o,h,l,1.1\rd,t,o,h,l,1.2\r", {"1.1", "1.2"}, Fails::No, ""},
      {"CSV with LF", ReadCsvPrices, "d,t,o,h,l,1.1\nd,t,o,h,l,1.2", {"1.1", "1.2"}, Fails::No, ""},
      {"CSV with byte-order mark", ReadCsvPrices, "\xEF\xBB\xBF" "a,b,c,d,e,1.1\r\n", {"1.1"}, Fails::No, ""},
      {"CSV of a byte-order mark only", ReadCsvPrices, "\xEF\xBB\xBF", {}, Fails::No, ""},
      {"CSV whose first field is the byte-order mark", ReadCsvPrices, "\xEF\xBB\xBF,b,c,d,e,f,1.1\n", {"1.1"},
       Fails::No, ""},
      {"TXT with CR LF", ReadTxtPrices, "h\r\nh\r\nh\r\nd,o,h,l,1.1\r\nd,o,h,l,1.2\r\n", {"1.1", "1.2"}, Fails::No, ""},
  };
  for (const ReaderCase& Row : Cases) Check(Row);
}

// Every reader must raise EInOutError with these texts and append nothing; the NUL file holds
// lines each reader could take before the NUL, yet the list keeps only its earlier entry.
TEST_F(PriceExportsTest, UnreadableFileRaisesThePlatformTextAndAppendsNothing) {
  ::alarm(20);  // a reader that waits on the pipe or reads /dev/zero for ever ends the test program
  std::filesystem::create_directory(PathOf("folder.csv"));
  ASSERT_EQ(::mkfifo(PathOf("pipe.csv").c_str(), 0600), 0);
  // A link to /dev/zero, so the file name leads to a device.
  ASSERT_EQ(::symlink("/dev/zero", PathOf("zero.csv").c_str()), 0);
  using namespace std::string_literals;
  // The s suffix keeps the embedded NUL byte, which a C string would cut short.
  WriteBytes(PathOf("binary.csv"), "a,b,c,d,e,1.1\nh\nh\nd,o,h,l,1.2\n<Data ss:Type=\"Number\" >1\0</Data>\n"s);
  struct Case {
    const char* Name;
    const char* File;
    std::string Message;
  };
  const Case Cases[] = {
      {"missing file", "missing.csv", "File not found"},
      {"missing folder", "missing/prices.csv", "File not found"},
      {"folder", "folder.csv", "Access denied (" + PathOf("folder.csv") + " is a folder)"},
      {"pipe", "pipe.csv", "Access denied (" + PathOf("pipe.csv") + " is a pipe)"},
      {"link to a device", "zero.csv", "Access denied (" + PathOf("zero.csv") + " is a device)"},
      {"NUL bytes", "binary.csv", "File is not a text file"},
  };
  const std::pair<const char*, TReader> Readers[] = {
      {"CSV", ReadCsvPrices}, {"XML", ReadXmlPrices}, {"TXT", ReadTxtPrices}};
  for (const Case& Row : Cases)
    for (const auto& [Kind, Read] : Readers) {
      SCOPED_TRACE(std::string(Row.Name) + " read as " + Kind);
      // No prices are expected, so the list must hold only its earlier entry.
      CheckRead(Read, PathOf(Row.File), {}, Fails::InOut, Row.Message.c_str());
    }
  ::alarm(0);
}

// ---------------------------------------------------------------------------------------
// Whole histories with high and low

TEST_F(PriceExportsTest, HistoryKeepsHighAndLowWhereTheExportHasThem) {
  using Numbers = std::vector<double>;
  struct Case {
    const char* Name;
    const char* File;
    std::string Bytes;
    Numbers Close, High, Low;  // High and Low empty: closes only
    const char* Error;         // the error's text, "" when none
  };
  // The extension picks the reader in either case. Classic CSV gives high, low and close from
  // fields 3, 4 and 5; newer CSV and TXT take high and low only from columns their header names;
  // XML gives closes only. A bad number names its line, and on any error History keeps its empty
  // default because the assignment never happens.
  const Case Cases[] = {
      {"classic csv", "a.CSV", "2024.03.04,10:00,1.1,1.3,1.0,1.2,7\n2024.03.04,10:15,1.2,1.5,1.15,1.4,9\n",
       {1.2, 1.4}, {1.3, 1.5}, {1.0, 1.15}, ""},
      {"lower-case extension", "a.csv", "d,t,1.1,1.3,1.0,1.2,7\n", {1.2}, {1.3}, {1.0}, ""},
      {"newer csv names its columns", "a.csv", "<DATE>\t<LOW>\t<HIGH>\t<CLOSE>\n2024.03.04\t1.0\t1.3\t1.2\n", {1.2},
       {1.3}, {1.0}, ""},
      {"newer csv without high and low", "a.csv", "<DATE>\t<CLOSE>\n2024.03.04\t1.2\n", {1.2}, {}, {}, ""},
      {"txt naming High and Low", "a.TXT", "EUR/USD\nDaily\nDate,Open,High,Low,Close\n22/01/2024,1.1,1.3,1.0,1.2\n", {1.2},
       {1.3}, {1.0}, ""},
      {"txt without column names", "a.txt", "x\ny\nz\n22/01/2024,1.1,1.3,1.0,1.2\n", {1.2}, {}, {}, ""},
      {"xml keeps closes only", "a.xml",
       "<Data ss:Type=\"Number\" >1.1</Data>\n<Data ss:Type=\"Number\" >1.3</Data>\n"
       "<Data ss:Type=\"Number\" >1.0</Data>\n<Data ss:Type=\"Number\" >1.2</Data>\n",
       {1.2}, {}, {}, ""},
      {"a high that is no number", "a.csv", "d,t,1.1,1.3,1.0,1.2,7\nd,t,1.1,x,1.0,1.2,7\n", {}, {}, {},
       "'x' is not a valid floating point value (line 2)"},
      {"a close that is no number", "a.txt", "x\ny\nz\nd,1.1,1.3,1.0,1.2\nd,1.1,1.3,1.0,abc\n", {}, {}, {},
       "'abc' is not a valid floating point value (line 5)"},
      {"a line lacking the close", "a.csv", "d,t,1.1,1.3,1.0,1.2\nd,t,1.1,1.3,1.0\n", {}, {}, {},
       "List index out of bounds (5) on line 2 of a.csv"},
      {"an extension the Load command does not read", "a.DAT", "d,t,1.1,1.3,1.0,1.2,7\n", {}, {}, {},
       "Unsupported file format!"},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Name);
    const std::string Path = PathOf(Row.File);
    WriteBytes(Path, Row.Bytes);
    std::string Error;
    TPriceHistory History;
    try {
      History = ReadPriceHistory(Path);
    } catch (const Exception& E) {
      Error = E.Message();
    }
    EXPECT_EQ(Error, Row.Error);
    EXPECT_EQ(History.Close, Row.Close);
    EXPECT_EQ(History.High, Row.High);
    EXPECT_EQ(History.Low, Row.Low);
    // HasRange is true exactly when highs were kept.
    EXPECT_EQ(History.HasRange(), !Row.High.empty());
  }
}

TEST_F(PriceExportsTest, HistoryKeepsTheOpensBesideHighAndLow) {
  struct Case {
    const char* Name;
    const char* File;
    std::string Bytes;
    std::vector<double> Open;  // empty: none kept
  };
  // Opens come from field 2 of classic CSV, or from a named Open column when High and Low are
  // named too; a named Open alone, or a header without <OPEN>, keeps none.
  const Case Cases[] = {
      {"classic csv", "a.csv", "d,t,1.1,1.3,1.0,1.2,7\nd,t,1.2,1.5,1.15,1.4,9\n", {1.1, 1.2}},
      {"newer csv naming <OPEN>", "a.csv", "<DATE>\t<CLOSE>\t<OPEN>\t<HIGH>\t<LOW>\nd\t1.2\t1.1\t1.3\t1.0\n", {1.1}},
      {"newer csv without <OPEN>", "a.csv", "<DATE>\t<HIGH>\t<LOW>\t<CLOSE>\nd\t1.3\t1.0\t1.2\n", {}},
      {"txt naming Open", "a.txt", "x\ny\nDate,Open,High,Low,Close\nd,1.1,1.3,1.0,1.2\n", {1.1}},
      {"txt naming Open without High and Low", "a.txt", "x\ny\nDate,Open,Volume,Ticks,Close\nd,1.1,7,8,1.2\n", {}},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Name);
    WriteBytes(PathOf(Row.File), Row.Bytes);
    EXPECT_EQ(ReadPriceHistory(PathOf(Row.File)).Open, Row.Open);
  }
  WriteBytes(PathOf("b.csv"), "d,t,1.1,1.3,1.0,1.2,7\nd,t,x,1.5,1.15,1.4,9\n");
  EXPECT_EQ(test::MessageOf([&] { ReadPriceHistory(PathOf("b.csv")); }),
            "'x' is not a valid floating point value (line 2)");
}

// ---------------------------------------------------------------------------------------
// Several readers in one pass

// The prices, the bars and the newest bar's time read in one pass over a file: each reader
// keeps its own error, and a NUL byte anywhere is the file's error, before any reader's.
TEST_F(PriceExportsTest, ReadersGoThroughAFileTogetherEachWithItsOwnError) {
  using namespace std::string_literals;
  struct Case {
    const char* Name;
    std::string Bytes;
    Strings Prices;
    const char* PricesError;  // "" when none
    std::size_t Bars;
    const char* BarsError;
    const char* Time;
    const char* FileError = "";
  };
  const Case Cases[] = {
      {"every reader reads", "2024.03.04,10:00,1.1,1.3,1.0,1.2,7\n2024.03.04,10:15,1.2,1.5,1.1,1.4,9\n", {"1.2", "1.4"}, "", 2,
       "", "2024.03.04 10:15"},
      {"a high that is no number stops the bars only", "d,t,1.1,1.3,1.0,1.2,7\nd,t,1.1,x,1.0,1.3,7\nd,9:00,1.1,1.3,1.0,1.4,7\n",
       {"1.2", "1.3", "1.4"}, "", 1, "'x' is not a valid floating point value (line 2)", "d 9:00"},
      {"a short line stops the prices and the bars", "d,t,1.1,1.3,1.0,1.2,7\nd,t,1\nd,9:00,1.1,1.3,1.0,1.4,7\n", {"1.2"},
       "List index out of bounds (5) on line 2 of a.csv", 1, "List index out of bounds (5) on line 2 of a.csv", "d 9:00"},
      {"a NUL byte after the lines the readers took", "d,t,1.1,1.3,1.0,1.2,7\nd,t,1\nnul\0\n"s, {"1.2"}, "", 1, "", "",
       "File is not a text file"},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Name);
    const std::string Path = PathOf("a.csv");
    WriteBytes(Path, Row.Bytes);
    Strings Prices;
    std::size_t Bars = 0;
    std::string Time;
    // Three readers over the same file, each reporting through its own callback or string.
    const auto PriceReader = CsvPriceReader(Path, [&](std::string_view Price) { Prices.emplace_back(Price); });
    const auto BarReader = CsvBarReader(Path, [&](const TBarRead&) { ++Bars; });
    const auto TimeReader = CsvBarTimeReader(Time);
    TExportReader* const Readers[] = {PriceReader.get(), BarReader.get(), TimeReader.get()};
    // Starts as three empty pointers; if ReadExport throws, the assignment is skipped and they
    // stay empty, which the NUL row relies on.
    std::vector<std::exception_ptr> Errors(3);
    EXPECT_EQ(test::MessageOf([&] { Errors = ReadExport(TExportSource{Path, {}}, Readers); }),
              *Row.FileError ? Row.FileError : "no error");
    const auto ErrorText = [](const std::exception_ptr& Error) {
      // Rethrowing is how the stored exception's message is read; an empty pointer gives an empty
      // text.
      return Error ? test::MessageOf([&] { std::rethrow_exception(Error); }) : std::string();
    };
    EXPECT_EQ(Prices, Row.Prices);
    EXPECT_EQ(ErrorText(Errors[0]), Row.PricesError);
    EXPECT_EQ(Bars, Row.Bars);
    EXPECT_EQ(ErrorText(Errors[1]), Row.BarsError);
    // The time reader reports no error in any of these cases.
    EXPECT_EQ(ErrorText(Errors[2]), "");
    EXPECT_EQ(Time, Row.Time);
  }
}

// The sample exports shipped in examples/ read whole, every price a number.
TEST(PriceExportExamplesTest, EverySampleExportReads) {
  // Sample exports from the examples folder: a count of prices per file, each a number strictly
  // between 1.0 and 1.2, the history's closes equal to the parsed strings, and a range for every
  // format but XML, with low ≤ close ≤ high for every bar.
  struct Case {
    const char* File;
    TReader Read;
    int Prices;
  };
  const Case Cases[] = {
      {"EURUSD-M15.csv", ReadCsvPrices, 60},
      {"EURUSD-H1-export.csv", ReadCsvPrices, 40},
      {"EURUSD-H4.xml", ReadXmlPrices, 30},
      {"EURUSD-D1.txt", ReadTxtPrices, 30},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.File);
    // The directory macro is a string literal, joined to the slash by literal concatenation.
    const std::string Path = std::string(QUORVANE_EXAMPLES_DIR "/") + Row.File;
    TStringList Prices;
    Row.Read(Path, Prices);
    EXPECT_EQ(Prices.Count(), Row.Prices);
    for (const std::string& Price : Prices.Items()) {
      double Value = 0;
      EXPECT_TRUE(TryStrToFloat(Price, Value) && Value > 1.0 && Value < 1.2) << "'" << Price << "'";
    }
    // The history holds the same closes, and every bar's range holds its close.
    const TPriceHistory History = ReadPriceHistory(Path);
    ASSERT_EQ(History.Close.size(), Prices.Items().size());
    for (std::size_t i = 0; i < History.Close.size(); ++i) EXPECT_EQ(History.Close[i], StrToFloat(Prices[static_cast<int>(i)]));
    // The cast turns ReadXmlPrices into a TReader so the two function pointers compare.
    EXPECT_EQ(History.HasRange(), Row.Read != static_cast<TReader>(ReadXmlPrices));
    for (std::size_t i = 0; i < History.High.size(); ++i)
      EXPECT_TRUE(History.Low[i] <= History.Close[i] && History.Close[i] <= History.High[i]) << "bar " << i;
  }
}

}  // namespace
}  // namespace qv
