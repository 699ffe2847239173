// The loaded price list kept compactly: whatever its texts' lengths and however many there
// are, it gives back what was added, in order, and cuts back exactly.
#include "files/PriceList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../ErrorMessage.h"
#include "rtl/Exceptions.h"

namespace qv {
namespace {

// Texts of every length the list stores apart: empty, short, up to and past the one-byte
// length, longer than a block of the list, and enough of them to fill several blocks.
std::vector<std::string> ManyTexts() {
  std::vector<std::string> Texts{"", "1.08512", std::string(254, '4'), std::string(255, '5'), std::string(256, '6'),
                                 std::string((1 << 20) + 3, '7'), "1.1"};
  for (int i = 0; i < 300000; ++i) Texts.push_back("1.0" + std::to_string(i));
  Texts.push_back(std::string(70000, '8'));
  return Texts;
}

void ExpectHolds(const TPriceList& List, const std::vector<std::string>& Texts) {
  ASSERT_EQ(List.Count(), static_cast<int>(Texts.size()));
  for (std::size_t i = 0; i < Texts.size(); ++i)
    ASSERT_EQ(List.View(static_cast<int>(i)), Texts[i]) << "text " << i;
  EXPECT_EQ(List.Items(), Texts);
}

TEST(PriceListTest, GivesBackEveryTextInOrder) {
  const std::vector<std::string> Texts = ManyTexts();
  TPriceList List;
  for (const std::string& Text : Texts) List.Add(Text);
  ExpectHolds(List, Texts);
  std::vector<std::string> Visited;
  List.ForEach([&](std::string_view Text) { Visited.emplace_back(Text); });
  EXPECT_EQ(Visited, Texts);
  EXPECT_TRUE(List == TPriceList(Texts));
  EXPECT_EQ(test::MessageOf([&] { List.View(List.Count()); }), "List index out of bounds (" + std::to_string(Texts.size()) + ")");
  EXPECT_EQ(test::MessageOf([&] { List.View(-1); }), "List index out of bounds (-1)");
}

// Calculate appends to the list and a cancel cuts it back: anywhere, on a mark, in a block
// of its own, at the end of a block, and then it takes more texts as before.
TEST(PriceListTest, CutsBackToAnyCountAndGoesOn) {
  const std::vector<std::string> Texts = ManyTexts();
  TPriceList Full(Texts);
  for (const int Count : {0, 1, 5, 6, 63, 64, 65, 128, 150000, 299999, static_cast<int>(Texts.size()) - 1,
                          static_cast<int>(Texts.size())}) {
    SCOPED_TRACE(Count);
    TPriceList List = Full;
    List.Truncate(Count);
    std::vector<std::string> Expected(Texts.begin(), Texts.begin() + Count);
    ExpectHolds(List, Expected);
    for (const char* More : {"2.5", "", "2.75"}) {
      List.Add(More);
      Expected.push_back(More);
    }
    ExpectHolds(List, Expected);
  }
}

}  // namespace
}  // namespace qv
