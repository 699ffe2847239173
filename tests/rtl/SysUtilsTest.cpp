/*
 * Tests the text and number conversions. StrToFloat and its Try and Def forms accept decimal
 * numbers with a point and an optional exponent. StrToInt also takes hexadecimal written with 0x
 * or $. FloatToStr gives the general form with up to 15 significant digits, and FormatFixed rounds
 * and pads to a width. A failing conversion raises EConvertError, whose message quotes the text,
 * cut to its start when the text is long.
 */
#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "../ErrorMessage.h"
#include "rtl/Exceptions.h"

namespace qv {
namespace {

TEST(SysUtilsTest, StrToFloatReadsDecimalNumbersWithAPointOnly) {
  struct Case {
    const char* Text;
    std::optional<double> Expected;  // nothing: not a number
  };
  // Underflow gives zero and is still a number, while overflow such as 1e999 or 100e307 is
  // rejected; a comma, an inner space, hex, inf and nan are never numbers.
  const Case Cases[] = {
      {"1.5", 1.5},
      {" -2.5e3 ", -2500.0},
      {"+.5", 0.5},
      {"5.", 5.0},
      {"1E-5", 1e-5},
      {"1e-400", 0.0},  // too small to hold: zero, still a number
      {"0.001e-322", 0.0},
      {"-1e-400", -0.0},
      {"1,5", std::nullopt},
      {"1 000", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {".", std::nullopt},
      {"1e", std::nullopt},
      {"1.5abc", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"0x10", std::nullopt},
      {"1e999", std::nullopt},
      {"-1e999", std::nullopt},
      {"100e307", std::nullopt},
      {"1e99999999999999999999", std::nullopt},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(std::string("'") + Row.Text + "'");
    // A seed that no case expects, so a success that leaves Value unset fails the comparison
    // below.
    double Value = -123.0;
    EXPECT_EQ(TryStrToFloat(Row.Text, Value), Row.Expected.has_value());
    if (Row.Expected) {
      // The comparison is by ==, under which -0.0 and 0.0 are equal.
      EXPECT_EQ(Value, *Row.Expected);
      EXPECT_EQ(StrToFloat(Row.Text), *Row.Expected);
    } else {
      EXPECT_EQ(StrToFloatDef(Row.Text, 7.25), 7.25);
      try {
        StrToFloat(Row.Text);
        ADD_FAILURE() << "no error raised";
      } catch (const EConvertError& Error) {
        EXPECT_EQ(Error.Message(), std::string("'") + Row.Text + "' is not a valid floating point value");
      }
    }
  }
}

TEST(SysUtilsTest, ConversionErrorsQuoteTheStartOfAHugeText) {
  // Ten MiB of text: a "1.0842" start, then '7's, then an 'x' that makes it invalid, 10485761
  // bytes in all.
  const std::string Huge = "1.0842" + std::string(10 * 1024 * 1024 - 6, '7') + "x";
  // The message quotes only these first 40 characters, then "..." and the total length.
  const std::string Start = Huge.substr(0, 40);
  const std::string Length = std::to_string(Huge.size());
  // An e-acute (two bytes) that the cut would split is left out whole.
  const std::string Accents = std::string(39, 'a') + "\xC3\xA9" + std::string(100, 'b');
  struct Case {
    const char* Name;
    std::function<void()> Convert;
    std::string Expected;
  };
  // The accents text is 39 + 2 + 100 = 141 bytes, and the count in the message is of bytes; a cut
  // at byte 40 would fall inside the two-byte character, so only the 39 'a's are quoted.
  const Case Cases[] = {
      {"float", [&] { StrToFloat(Huge); }, "'" + Start + "... (" + Length + " characters)' is not a valid floating point value"},
      {"integer", [&] { StrToInt(Huge); }, "'" + Start + "... (" + Length + " characters)' is not a valid integer value"},
      {"64 characters are quoted whole", [&] { StrToInt(std::string(64, 'z')); },
       "'" + std::string(64, 'z') + "' is not a valid integer value"},
      {"no half character", [&] { StrToFloat(Accents); },
       "'" + std::string(39, 'a') + "... (141 characters)' is not a valid floating point value"},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Name);
    EXPECT_EQ(test::MessageOf(Row.Convert), Row.Expected);
  }
}

TEST(SysUtilsTest, TryStrToIntReadsDecimalAndHexadecimal) {
  struct Case {
    const char* Text;
    std::optional<int> Expected;  // nothing: not an integer
  };
  // Leading zeros stay decimal, so "030" is 30. "$FFFFFFFF" gives -1 as a 32-bit pattern, while
  // "$100000000" and decimal values past the int range fail.
  const Case Cases[] = {
      {"030", 30},
      {"0x1E", 30},
      {"0X1e", 30},
      {"$1E", 30},
      {"-5", -5},
      {"+7", 7},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<int>::min()},
      {"$FFFFFFFF", -1},
      {"0x", std::nullopt},
      {"$", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"1.5", std::nullopt},
      {"12a", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"$100000000", std::nullopt},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(std::string("'") + Row.Text + "'");
    // As in the float test, a seed that a successful read must overwrite.
    int Value = -123;
    EXPECT_EQ(TryStrToInt(Row.Text, Value), Row.Expected.has_value());
    // StrToIntDef gives the default exactly where TryStrToInt fails.
    EXPECT_EQ(StrToIntDef(Row.Text, 99), Row.Expected.value_or(99));
    if (Row.Expected) EXPECT_EQ(Value, *Row.Expected);
    else EXPECT_THROW(StrToInt(Row.Text), EConvertError);
  }
}

TEST(SysUtilsTest, FloatToStrGivesTheGeneralFifteenDigitForm) {
  struct Case {
    double Value;
    const char* Expected;
  };
  // 0.1 + 0.2 is 0.30000000000000004, which 15 significant digits round to 0.3. 1e14 (15 digits)
  // stays plain while 1e15 (16 digits) takes E notation, and 0.0001 stays plain while 0.00001
  // becomes 1E-5.
  const Case Cases[] = {
      {0.0, "0"},
      {1.5, "1.5"},
      {1.33568, "1.33568"},
      {0.1 + 0.2, "0.3"},
      {1e15, "1E15"},
      {1e14, "100000000000000"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {-2.5, "-2.5"},
      {123456789012345678.0, "1.23456789012346E17"},
      {2.0 / 3.0, "0.666666666666667"},
      {-1.5e-20, "-1.5E-20"},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Expected);
    EXPECT_EQ(FloatToStr(Row.Value), Row.Expected);
  }
}

TEST(SysUtilsTest, FormatFixedRoundsAndPadsToTheWidth) {
  struct Case {
    double Value;
    int Width;
    int Precision;
    const char* Expected;
  };
  // Width is a minimum: 12345.678 with width 2 and no decimals gives all five digits, rounded up
  // to 12346, and shorter results are padded on the left with spaces.
  const Case Cases[] = {
      {1.33568, 4, 4, "1.3357"},
      {0.5, 4, 1, " 0.5"},
      {1.4567, 4, 2, "1.46"},
      {-0.25, 6, 2, " -0.25"},
      {12345.678, 2, 0, "12346"},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Expected);
    EXPECT_EQ(FormatFixed(Row.Value, Row.Width, Row.Precision), Row.Expected);
  }
  // Infinities and NaN have no fixed form and raise EMathError.
  for (double Value : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(Value);
    EXPECT_THROW(FormatFixed(Value, 4, 4), EMathError);
  }
}

}  // namespace
}  // namespace qv
