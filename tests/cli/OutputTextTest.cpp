/*
 * Checks that TerminalText escapes control bytes, C1 controls whether raw or UTF-8 encoded, and
 * bytes that are not valid UTF-8 as \x plus two lowercase hex digits. Printable ASCII, tab and
 * UTF-8 letters pass unchanged. ShownText applies this only when its flag is true.
 */
#include "cli/OutputText.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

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
    // With false the bytes come back unchanged.
    EXPECT_EQ(ShownText(Row.Text, false), Row.Text) << "a pipe or file gets the bytes as they are";
  }
  // Over all 256 single bytes, only printable ASCII and tab stay one byte, and no escape contains
  // a byte below 0x20 other than tab.
  for (int c = 0; c < 256; ++c) {
    const std::string Shown = TerminalText(std::string(1, static_cast<char>(c)));
    const bool Passes = (c >= 0x20 && c < 0x7F) || c == '\t';
    EXPECT_EQ(Shown.size() == 1, Passes) << c;
    for (const char s : Shown) EXPECT_TRUE(static_cast<unsigned char>(s) >= 0x20 || s == '\t') << c;
  }
}

}  // namespace
}  // namespace qv
