#include "app/HelpTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qv {
namespace {

// The lines of a text split at CR LF; a lone CR or LF stays inside its line.
std::vector<std::string> SplitLines(const std::string& Text) {
  std::vector<std::string> Lines;
  std::size_t Start = 0;
  for (;;) {
    const std::size_t End = Text.find("\r\n", Start);
    Lines.push_back(Text.substr(Start, End - Start));
    if (End == std::string::npos) return Lines;
    Start = End + 2;
  }
}

TEST(HelpTextsTest, DecimalsTextHasFourLinesTheSecondEmpty) {
  const std::vector<std::string> Lines = SplitLines(HelpTexts[4]);
  ASSERT_EQ(Lines.size(), 4u);
  EXPECT_EQ(Lines[0], "Decimals is the amount of numbers after the point.");
  EXPECT_EQ(Lines[1], "");
  EXPECT_EQ(Lines[2], "For example for EURO/USD prices look like 1.4123 so Decimals = 4");
  EXPECT_EQ(Lines[3], "For USDJPY prices look like 113.84 and Decimals = 2");
}

// Every text: its number of lines, which of them are empty, and its first and last line.
// Lines are joined by CR LF only, never ended by one.
TEST(HelpTextsTest, EveryTextHasItsLinesAndEmptyLines) {
  struct Row {
    int Lines;
    std::vector<int> Empty;  // numbers of the empty lines, counted from 1
    const char* First;
    const char* Last;
  };
  const Row Rows[HelpTextCount] = {
      {9, {2, 8},
       "To generate signals you need to input the price data manually or load from file with "
       "price data.",
       "Read full Help for more details."},
      {7, {2, 6},
       "To generate signals you need to input the price data manually or load from file with "
       "price data.",
       "Read full Help for more details."},
      {8, {2}, "Step2: You should set the parameters: timeframe, currency and market.",
       "betting, futures, metal trading and indices."},
      {7, {2}, "Here you can set Stop Loss and Take Profit limits for your order calculation.",
       "(50pips) - 1.1950"},
      {4, {2}, "Decimals is the amount of numbers after the point.",
       "For USDJPY prices look like 113.84 and Decimals = 2"},
      {5, {3}, "Here using \"Add\" button you can add new price value to the",
       "closing price after 1 hour so you can add this new 11th price."},
      {12, {4, 7, 10}, "In \"Result Signals\" group you can see the generated short and long",
       "get opposite signal or \"No trade\"."},
      {8, {2}, "Probability of the signal.", "next time."},
  };
  for (int Tag = 0; Tag < HelpTextCount; ++Tag) {
    SCOPED_TRACE("Tag " + std::to_string(Tag));
    const Row& R = Rows[Tag];
    const std::string& Text = HelpTexts[static_cast<std::size_t>(Tag)];
    const std::vector<std::string> Lines = SplitLines(Text);
    ASSERT_EQ(static_cast<int>(Lines.size()), R.Lines);
    EXPECT_EQ(Lines.front(), R.First);
    EXPECT_EQ(Lines.back(), R.Last);
    for (int Number = 1; Number <= R.Lines; ++Number) {
      const bool ShouldBeEmpty =
          std::find(R.Empty.begin(), R.Empty.end(), Number) != R.Empty.end();
      EXPECT_EQ(Lines[static_cast<std::size_t>(Number - 1)].empty(), ShouldBeEmpty)
          << "line " << Number;
    }
    // No bare CR or LF: every line break is the pair.
    for (const std::string& Line : Lines)
      EXPECT_EQ(Line.find_first_of("\r\n"), std::string::npos);
  }
}

TEST(HelpTextsTest, LongTermTextNamesTheParametersStepInQuotes) {
  EXPECT_EQ(SplitLines(HelpTexts[1])[4],
            "After finishing with manual data input don't forget to set the TimeFrame and "
            "Currency in \"Step2: Set Parameters\"!");
}

}  // namespace
}  // namespace qv
