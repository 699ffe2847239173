#include "cli/OutputText.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

// True when Text is well-formed UTF-8 (checked here independently, code point by code point).
bool IsUtf8(const std::string& Text) {
  for (std::size_t i = 0; i < Text.size();) {
    const auto c = static_cast<unsigned char>(Text[i]);
    const int Length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (Length == 0 || i + Length > Text.size()) return false;
    char32_t Code = Length == 1 ? c : c & (0x7F >> Length);
    for (int k = 1; k < Length; ++k) {
      const auto Next = static_cast<unsigned char>(Text[i + k]);
      if ((Next & 0xC0) != 0x80) return false;
      Code = (Code << 6) | (Next & 0x3F);
    }
    const char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (Code < Least[Length] || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) return false;
    i += static_cast<std::size_t>(Length);
  }
  return true;
}

TEST(OutputTextTest, JsonStringsAreValidUtf8WhateverTheBytes) {
  struct Case {
    const char* Name;
    std::string Text;
    std::string Json;
  };
  const Case Cases[] = {
      {"plain price", "1.0842", "\"1.0842\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"control characters", "\x1b]0;x\x07\t\x7f", "\"\\u001b]0;x\\u0007\\u0009\\u007f\""},
      {"UTF-8 kept", "1,08 \xE2\x82\xAC \xF0\x9F\x93\x88", "\"1,08 \xE2\x82\xAC \xF0\x9F\x93\x88\""},
      {"Latin-1 letter replaced", "1.08\xE9", "\"1.08\xEF\xBF\xBD\""},
      {"cut sequence at the end", "x\xE2\x82", "\"x\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"overlong form", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"NUL", std::string("a\0b", 3), "\"a\\u0000b\""},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Name);
    const std::string Json = JsonString(Row.Text);
    EXPECT_EQ(Json, Row.Json);
    EXPECT_TRUE(IsUtf8(Json));
  }
  // Every single byte and every pair of bytes: always valid.
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      const std::string Text{static_cast<char>(a), static_cast<char>(b), static_cast<char>(0xBF)};
      ASSERT_TRUE(IsUtf8(JsonString(Text))) << a << " " << b;
    }
}

TEST(OutputTextTest, TerminalTextLetsNoControlCharacterThrough) {
  struct Case {
    const char* Name;
    std::string Text;
    std::string Shown;
  };
  const Case Cases[] = {
      {"plain text and tab", "Buy 26.61%\tSell", "Buy 26.61%\tSell"},
      {"window title", "\x1b]0;owned\x07" "1.08", "\\x1b]0;owned\\x071.08"},
      {"clear screen", "\x1b[2J", "\\x1b[2J"},
      {"line ends and DEL", "a\rb\nc\x7f", "a\\x0db\\x0ac\\x7f"},
      {"C1 control in UTF-8", "\xC2\x9B" "2J", "\\xc2\\x9b2J"},
      {"raw C1 byte", "\x9B" "2J", "\\x9b2J"},
      {"UTF-8 letters kept", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"},
      {"Latin-1 letter", "\xE9t\xE9", "\\xe9t\\xe9"},
  };
  for (const Case& Row : Cases) {
    SCOPED_TRACE(Row.Name);
    EXPECT_EQ(TerminalText(Row.Text), Row.Shown);
    EXPECT_EQ(ShownText(Row.Text, true), Row.Shown);
    EXPECT_EQ(ShownText(Row.Text, false), Row.Text) << "a pipe or file gets the bytes as they are";
  }
  for (int c = 0; c < 256; ++c) {
    const std::string Shown = TerminalText(std::string(1, static_cast<char>(c)));
    const bool Passes = (c >= 0x20 && c < 0x7F) || c == '\t';
    EXPECT_EQ(Shown.size() == 1, Passes) << c;
    for (const char s : Shown) EXPECT_TRUE(static_cast<unsigned char>(s) >= 0x20 || s == '\t') << c;
  }
}

}  // namespace
}  // namespace qv
