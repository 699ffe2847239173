/*
 * Tests for the string list's change notifications, its index checks and its text and line
 * splitting, and for message formatting and the error-box text that may add a full stop.
 */
#include <gtest/gtest.h>

#include "rtl/AppServices.h"
#include "rtl/Classes.h"
#include "rtl/Exceptions.h"

using namespace qv;

TEST(StringList, ReportsEveryChangeOfItsContentOnce) {
  TStringList List;
  int Changes = 0;
  // Each notification must name the list itself as sender; Changes counts them so every test step
  // can check there was exactly one notification per change.
  List.OnChange = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &List);
    ++Changes;
  };
  List.Clear();  // empty: no change
  EXPECT_EQ(Changes, 0);
  List.Add("4");
  List.Add("1");
  // Insert at 1 puts "3" between "4" and "1", which gives the order checked below, and it counts
  // as the third change.
  List.Insert(1, "3");
  EXPECT_EQ(Changes, 3);
  EXPECT_EQ(List.Items(), (std::vector<std::string>{"4", "3", "1"}));
  List.Delete(0);
  List.SetStrings({"a", "b", "c"});  // one replacement, one notification
  // Delete counted as the fourth change and SetStrings as the fifth.
  EXPECT_EQ(Changes, 5);
  List.Clear();
  EXPECT_EQ(Changes, 6);
  EXPECT_EQ(List.Count(), 0);
}

TEST(StringList, IndexesOutsideTheListAreErrors) {
  TStringList List;
  List.Add("x");
  // -1 and 1 lie just below and just past a one-item list; both reading and deleting must throw,
  // and the failed Delete must leave the single item in place.
  for (int Index : {-1, 1}) {
    SCOPED_TRACE(Index);
    try {
      (void)List[Index];
      FAIL() << "no error";
    } catch (const EStringListError& E) {
      EXPECT_EQ(E.Message(), "List index out of bounds (" + std::to_string(Index) + ")");
    }
    EXPECT_THROW(List.Delete(Index), EStringListError);
  }
  EXPECT_EQ(List.Count(), 1);
}

TEST(StringList, TextAndLines) {
  TStringList List;
  // CR LF, a lone CR and a lone LF each end a line, and the final line end adds no empty item;
  // Text then ends every line with CR LF.
  List.SetText("a\r\nb\rc\nd\n");
  EXPECT_EQ(List.Items(), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(List.Text(), "a\r\nb\r\nc\r\nd\r\n");
  EXPECT_EQ(SplitLines(""), std::vector<std::string>{});
  // Two bare line ends give two empty lines, while the empty string gives no lines at all.
  EXPECT_EQ(SplitLines("\n\n"), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(SplitLines("x"), std::vector<std::string>{"x"});
}

TEST(Messages, PlaceHoldersAreReplacedInOrder) {
  EXPECT_EQ(FormatMessage("Выход за границы массива примеров %d", -3), "Выход за границы массива примеров -3");
  EXPECT_EQ(FormatMessage("'%s' is not a valid floating point value", "1,5"), "'1,5' is not a valid floating point value");
  // The list form fills %s and %d in order from strings, and %% gives one percent sign.
  EXPECT_EQ(FormatMessage("%s of %d, 100%%", {"a", "7"}), "a of 7, 100%");
}

TEST(Messages, TheErrorBoxEndsASentenceWithAFullStop) {
  const std::pair<const char*, const char*> Cases[] = {
      {"File not found", "File not found."},
      {"Unable to write to /tmp/x.SAV", "Unable to write to /tmp/x.SAV."},  // 'V' sorts after '.'
      {"Done.", "Done."},
      {"Ends in a dash -", "Ends in a dash -"},  // '-' sorts before '.'
      {"Неправильно указан номер слоя 3", "Неправильно указан номер слоя 3."},
      {"", ""},
  };
  // A full stop is added only when the last character sorts after '.': 'V' and '3' do, '-' sorts
  // before it, a text already ending in '.' stays as it is, and an empty text stays empty.
  for (const auto& [Message, Shown] : Cases) EXPECT_EQ(ErrorBoxText(Message), Shown) << Message;
}
