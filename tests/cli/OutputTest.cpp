/*
 * Checks the JSON and CSV text the command line writes. JsonText must give valid UTF-8 JSON
 * whatever bytes it gets, keep object keys in insertion order on one line, and print floats with
 * their shortest round-tripping digits. CsvText must quote only the fields that need it. IsUtf8 is
 * a separate decoder, so the JSON check does not rest on the code it tests.
 */
#include "cli/Output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace qv::cli {
namespace {

const std::string Replaced = "\xEF\xBF\xBD";  // U+FFFD

// True when Text is well-formed UTF-8 (checked here independently, code point by code point).
bool IsUtf8(const std::string& Text) {
  for (std::size_t i = 0; i < Text.size();) {
    const auto c = static_cast<unsigned char>(Text[i]);
    // The lead byte fixes the length: below 0x80 is one byte, 110xxxxx two, 1110xxxx three and
    // 11110xxx four. Anything else, such as a stray continuation byte, is invalid. For example,
    // 0xE2 shifted right by 4 is 14, so its length is 3.
    const int Length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (Length == 0 || i + Length > Text.size()) return false;
    // The lead byte's payload is the bits under the mask 0x7F >> Length; for length 3 the mask is
    // 0x0F, so 0xE2 contributes 0x2.
    char32_t Code = Length == 1 ? c : c & (0x7F >> Length);
    for (int k = 1; k < Length; ++k) {
      const auto Next = static_cast<unsigned char>(Text[i + k]);
      // Each following byte must match 10xxxxxx and adds six bits.
      if ((Next & 0xC0) != 0x80) return false;
      Code = (Code << 6) | (Next & 0x3F);
    }
    // Smallest code point each length may carry; below it is an overlong form. For example, 0xC0
    // 0xAF decodes to 0x2F, which is under 0x80 and fails. Index 1 holds 0, so single bytes always
    // pass.
    const char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (Code < Least[Length] || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) return false;
    i += static_cast<std::size_t>(Length);
  }
  return true;
}

TEST(Output, JsonStringsAreValidUtf8WhateverTheBytes) {
  struct Case {
    const char* Name;
    std::string Text;
    std::string Json;
  };
  // Quote, backslash and control bytes are escaped, NUL included, which is built with an explicit
  // length so it is not cut there. Valid multibyte text passes unchanged. Each byte of an
  // overlong, surrogate or too-large sequence becomes its own U+FFFD, while a sequence cut off at
  // the end becomes a single one.
  const Case Cases[] = {
      {"plain price", "1.0842", "\"1.0842\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"control characters", "\x1b]0;x\x07\t", "\"\\u001b]0;x\\u0007\\t\""},
      {"UTF-8 kept", "1,08 \xE2\x82\xAC \xF0\x9F\x93\x88", "\"1,08 \xE2\x82\xAC \xF0\x9F\x93\x88\""},
      {"Latin-1 letter replaced", "1.08\xE9", "\"1.08" + Replaced + "\""},
      {"cut sequence at the end", "x\xE2\x82", "\"x" + Replaced + "\""},
      {"overlong form", "\xC0\xAF", "\"" + Replaced + Replaced + "\""},
      {"surrogate", "\xED\xA0\x80", "\"" + Replaced + Replaced + Replaced + "\""},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\"" + Replaced + Replaced + Replaced + Replaced + "\""},
      {"NUL", std::string("a\0b", 3), "\"a\\u0000b\""},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Name);
    const std::string Json = JsonText(TJson(Row.Text));
    EXPECT_EQ(Json, Row.Json);
    EXPECT_TRUE(IsUtf8(Json));
  }
  // Every single byte and every pair of bytes: always valid, and read back by a JSON parser.
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      // The trailing continuation byte 0xBF means every lead byte in a or b is followed by
      // something a sequence could continue with; this gives 65536 inputs.
      const std::string Json = JsonText(TJson(std::string{static_cast<char>(a), static_cast<char>(b), static_cast<char>(0xBF)}));
      // ASSERT stops at the first failing pair instead of reporting thousands.
      ASSERT_TRUE(IsUtf8(Json)) << a << " " << b;
      ASSERT_TRUE(TJson::accept(Json)) << a << " " << b;
    }
}

TEST(Output, ObjectsKeepTheirKeysInOrderOnOneLine) {
  const TJson Value{{"short", {{"signal", "Buy"}, {"buy", ShortestNumber(26.614183f)}, {"noData", false}}},
                    {"long", {{"signal", nullptr}}}};
  // No spaces, and "short" stays before "long" and "buy" before "noData", so keys are not sorted;
  // nullptr and false come out as null and false.
  EXPECT_EQ(JsonText(Value), "{\"short\":{\"signal\":\"Buy\",\"buy\":26.614183,\"noData\":false},\"long\":{\"signal\":null}}");
}

TEST(Output, NumbersKeepTheShortestDigitsAndNothingIsNotFinite) {
  // Each value must read back as the same float and fit in ten characters, which the double
  // expansion of a float such as 0.1f would exceed.
  for (const float Value : {26.614183f, 73.38581f, 0.1f, 50.0f, 100.0f, 1e-7f}) {
    const std::string Text = ShortestNumber(Value).dump();
    SCOPED_TRACE(Text);
    EXPECT_EQ(std::stof(Text), Value);
    EXPECT_LE(Text.size(), 10u);
  }
  EXPECT_EQ(ShortestNumber(26.614183f).dump(), "26.614183");
  // Non-finite values become null; JsonNumber also maps an absent value or NaN to null.
  EXPECT_EQ(ShortestNumber(std::numeric_limits<float>::infinity()).dump(), "null");
  EXPECT_EQ(JsonNumber(0.1).dump(), "0.1");
  EXPECT_EQ(JsonNumber(std::nullopt).dump(), "null");
  EXPECT_EQ(JsonNumber(std::nan("")).dump(), "null");
}

TEST(Output, CsvQuotesWhatNeedsIt) {
  // Only fields with a comma, quote or line break are quoted, with inner quotes doubled. Every
  // row, the last included, ends in \n.
  EXPECT_EQ(CsvText({"series", "text"}, {{"short", "Buy 1% Sell 99%"}, {"long", "a,b"}, {"x", "say \"hi\""}, {"y", "two\nlines"}}),
            "series,text\nshort,Buy 1% Sell 99%\nlong,\"a,b\"\nx,\"say \"\"hi\"\"\"\ny,\"two\nlines\"\n");
}

}  // namespace
}  // namespace qv::cli
