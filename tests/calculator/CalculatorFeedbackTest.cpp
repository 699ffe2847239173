// Pasting lists of prices, marking the field of a bad value, telling which series had no
// data, cancelling a calculation, and five-digit quotes.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "CalculatorFixture.h"
#include "calculator/NeuralNetExtend.h"
#include "files/Options.h"
#include "rtl/Exceptions.h"

using namespace qv;
using test::Calculator;
using test::Rising;

namespace {

using TTexts = std::vector<std::string>;

TEST(PastedPrices, SplitsAsPlatformsAndSpreadsheetsCopy) {
  const struct {
    const char* Name;
    const char* Text;
    TTexts Prices;
  } Cases[] = {
      {"a column", "1.1\n1.2\n1.3\n", {"1.1", "1.2", "1.3"}},
      {"a column with CR LF", "1.1\r\n1.2\r\n", {"1.1", "1.2"}},
      {"commas and blanks", "1.1, 1.2,1.3 ,  1.4", {"1.1", "1.2", "1.3", "1.4"}},
      {"a spreadsheet row", "1.1\t1.2\t\t1.3", {"1.1", "1.2", "1.3"}},
      {"semicolons", "1.1;1.2", {"1.1", "1.2"}},
      {"one price", "  1.25 \n", {"1.25"}},
      {"nothing but separators", " ,\t\n", {}},
      {"pieces kept as they are", "1.10000,abc", {"1.10000", "abc"}},
  };
  for (const auto& Case : Cases) EXPECT_EQ(PastedPrices(Case.Text), Case.Prices) << Case.Name;
}

// A paste writes from its field towards the newest, within its own series (fields 1 to 10 short
// term, 11 to 20 long term), and if the list is longer than the fields left, its oldest pieces are
// dropped. For example, five prices from field 9 leave room for two, so 4 and 5 land in fields 9
// and 10; three from field 19 keep 2 and 3, and the short term stays as typed.
TEST_F(Calculator, APastedListFillsTheSeriesFromItsFieldOnKeepingTheNewest) {
  const TTexts Old = {"o1", "o2", "o3", "o4", "o5", "o6", "o7", "o8", "o9", "o10"};
  const struct {
    const char* Name;
    int Field;
    const char* Text;
    TTexts Short, Long;  // the series afterwards
  } Cases[] = {
      {"ten into the first field", 1, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10",
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, Old},
      {"twelve keep the newest ten", 1, "1,2,3,4,5,6,7,8,9,10,11,12",
       {"3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}, Old},
      {"three from the eighth field", 8, "1 2 3", {"o1", "o2", "o3", "o4", "o5", "o6", "o7", "1", "2", "3"}, Old},
      {"five into the ninth keep the newest two", 9, "1\t2\t3\t4\t5",
       {"o1", "o2", "o3", "o4", "o5", "o6", "o7", "o8", "4", "5"}, Old},
      {"two from the fourth field", 4, "1\n2", {"o1", "o2", "o3", "1", "2", "o6", "o7", "o8", "o9", "o10"}, Old},
      {"the long-term series stops at its own end", 19, "1,2,3", Old,
       {"o1", "o2", "o3", "o4", "o5", "o6", "o7", "o8", "2", "3"}},
  };
  // Both series are typed again for each case on the same window, so every case starts from Old
  // and no paste carries into the next.
  for (const auto& Case : Cases) {
    Type(1, Old);
    Type(11, Old);
    // The result is true when the text was taken as a list and written to the fields.
    EXPECT_TRUE(Form->PastePrices(Case.Field, Case.Text)) << Case.Name;
    EXPECT_EQ(Texts(1, 10), Case.Short) << Case.Name;
    EXPECT_EQ(Texts(11, 20), Case.Long) << Case.Name;
  }
}

// Both false returns leave the field to its own paste; the header word instead throws, and the
// series still reads Rising afterwards, so nothing was written before the bad piece was found.
TEST_F(Calculator, APasteThatIsNoListOrHoldsNoPriceChangesNothing) {
  Type(1, Rising);
  // One price is an ordinary paste, left to the field.
  EXPECT_FALSE(Form->PastePrices(3, "1.5"));
  EXPECT_FALSE(Form->PastePrices(3, " \n"));
  try {
    Form->PastePrices(1, "Close\n1.1\n1.2");
    FAIL() << "no error";
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "'Close' is not a valid floating point value");
  }
  EXPECT_EQ(Texts(1, 10), Rising);
}

// Four fields get a text that cannot be read, through two ways of reading it, and exactly one
// field must be marked afterwards.
TEST_F(Calculator, TheFieldOfAValueThatCannotBeReadIsMarked) {
  const struct {
    const char* Name;
    const char* Field;  // set to "abc"
    bool ByExit;        // leaving an option field rather than Calculate
  } Cases[] = {
      {"stop loss on Calculate", "StopLossEdit", false},
      {"take profit on leaving it", "TakeProfitEdit", true},
      {"a short-term price", "Edit4", false},
      {"a long-term price", "Edit17", false},
  };
  for (const auto& Case : Cases) {
    // A fresh window for each case, so a mark left by the previous case cannot be counted here.
    Form = NewWindow();
    Type(1, Rising);
    Type(11, Rising);
    auto& Field = dynamic_cast<TEditState&>(*Form->FindControl(Case.Field));
    Field.SetText("abc");
    // The take-profit case goes through the stop loss field's exit, so that exit reads the take
    // profit as well and marks it.
    if (Case.ByExit)
      EXPECT_THROW(Form->StopLossEditExit(), EConvertError) << Case.Name;
    else
      EXPECT_THROW(Form->CalculateButtonClick(), EConvertError) << Case.Name;
    EXPECT_TRUE(Field.Marked()) << Case.Name;
    // The count covers both option fields and all twenty price fields; a total of 1 means only the
    // unreadable field was marked.
    int Marked = 0;
    for (const char* Name : {"StopLossEdit", "TakeProfitEdit"})
      Marked += dynamic_cast<TEditState&>(*Form->FindControl(Name)).Marked();
    for (int i = 1; i <= 20; ++i) Marked += Form->Edit(i).Marked();
    EXPECT_EQ(Marked, 1) << Case.Name;
    Field.SetText("12");  // a new text takes the mark away
    EXPECT_FALSE(Field.Marked()) << Case.Name;
  }
}

// Leaving the field stores the options once and Calculate tries again; the second store throws on
// "abc" yet still raises the count.
TEST_F(Calculator, LeavingAnOptionFieldAndCalculateCountTheirStores) {
  const int Before = Form->OptionsStoreCount();
  Form->StopLossEditExit();
  Form->StopLossEdit.SetText("abc");
  EXPECT_THROW(Form->CalculateButtonClick(), EConvertError);
  EXPECT_EQ(Form->OptionsStoreCount(), Before + 2);  // a store that failed counts too
}

// The notice names the first empty price of a series, price 3 here though price 10 is empty too.
// Calculate still returns Done, so missing data gives a notice rather than an error.
TEST_F(Calculator, ASeriesWithoutItsDataIsNamed) {
  const struct {
    const char* Name;
    TTexts Short, Long;
    bool FromFile;
    const char* Notice;
  } Cases[] = {
      {"both complete", Rising, Rising, false, ""},
      {"a short-term price empty", {"1", "2", "", "4", "5", "6", "7", "8", "9", ""}, Rising, false,
       "No short-term signal: price 3 of the short-term series is empty."},
      {"the long term empty", Rising, TTexts(10, ""), false,
       "No long-term signal: price 1 of the long-term series is empty."},
      {"a short list from file", Rising, Rising, true,
       "No long-term signal: the loaded price list holds 3 prices, fewer than the ten it needs."},
  };
  for (const auto& Case : Cases) {
    Form = NewWindow();
    Type(1, Case.Short);
    Type(11, Case.Long);
    // With OnChange cleared, picking item 1 switches the long term to a loaded list without a
    // dialog; three prices in Memo5 are too few, though the long-term fields hold Rising.
    if (Case.FromFile) {
      Form->ComboBox1.OnChange = nullptr;  // no open dialog
      Form->ComboBox1.SetItemIndex(1);
      Form->Memo5.SetStrings({"1.1", "1.2", "1.3"});
    }
    EXPECT_EQ(Form->CalculateButtonClick(), TCommandOutcome::Done) << Case.Name;
    EXPECT_EQ(Form->MissingDataNotice(), Case.Notice) << Case.Name;
  }
}

// The fixture's new window has every price field empty, so both series are named: short term
// first, separated by a newline.
TEST_F(Calculator, BothSeriesWithoutDataAreNamedOnTwoLines) {
  Form->CalculateButtonClick();
  EXPECT_EQ(Form->MissingDataNotice(),
            "No short-term signal: price 1 of the short-term series is empty.\n"
            "No long-term signal: price 1 of the long-term series is empty.");
}

// Cancel during teaching: the window shows what it showed before Calculate, for one training
// per signal and for a consensus of several.
TEST_F(Calculator, CancelStopsTeachingAndLeavesTheResultsAsTheyWere) {
  // One training cancelled at the 50th yield, and twenty trainings cancelled at the very first
  // yield.
  const struct {
    int Trainings;
    int CancelAt;  // the call of ProcessMessages during which Cancel is clicked
  } Cases[] = {{1, 50}, {20, 1}};
  for (const auto& Case : Cases) {
    // The count is saved before the window is made, as the window reads it when created.
    SaveTrainingsPerSignal(Case.Trainings, PathOf("SYS"));
    Form = NewWindow();
    Type(1, Rising);
    Type(11, Rising);
    // A full Calculate first, so there are results for the cancel to keep.
    ASSERT_EQ(Form->CalculateButtonClick(), TCommandOutcome::Done);
    const auto Shown = [this] {
      return TTexts{Form->Label1.Caption(), Form->Label2.Caption(), Form->PredictedPriceShortStaticText.Caption(),
                    Form->StopLossLongStaticText.Caption(), Form->ShortTermConsensusText.Caption()};
    };
    const TTexts Before = Shown();
    const TVector Chart = Form->SumSignal, LongChart = Form->SumSignal_2;
    const int Kind = Form->BuySell;

    // Changing a price marks the inputs as not calculated, and the cancel must keep that mark.
    Form->Edit(1).SetText("1.3290");  // the inputs change, then Calculate is cancelled
    int Calls = 0;
    // The hook runs at each yield to the message loop, which is where a click on Cancel would
    // arrive during teaching.
    Script.OnProcessMessages = [&] {
      if (++Calls == Case.CancelAt) Form->CancelCalculation();
    };
    EXPECT_EQ(Form->CalculateButtonClick(), TCommandOutcome::Cancelled) << Case.Trainings;
    // Cleared so the next Calculate runs whole.
    Script.OnProcessMessages = nullptr;
    // With one training the progress bar advances once per yield, so Calls and the position both
    // equal CancelAt: no epoch ran after the cancel.
    if (Case.Trainings == 1) {
      // Teaching ended with the epoch during which Cancel came.
      EXPECT_EQ(Calls, Case.CancelAt);
      EXPECT_EQ(Form->ProgressBar1.Position(), Case.CancelAt);
    }
    EXPECT_EQ(Shown(), Before) << Case.Trainings;
    EXPECT_EQ(Form->SumSignal, Chart);
    EXPECT_EQ(Form->SumSignal_2, LongChart);
    EXPECT_EQ(Form->BuySell, Kind);
    // The charts and images stay visible, so what was shown before remains on screen.
    for (const TControlState* Shows : {static_cast<const TControlState*>(&Form->PaintBox1),
                                       static_cast<const TControlState*>(&Form->PaintBox2),
                                       static_cast<const TControlState*>(&Form->Image4),
                                       static_cast<const TControlState*>(&Form->Image21)})
      EXPECT_TRUE(Shows->Visible()) << Case.Trainings;
    EXPECT_FALSE(Form->ProgressBar1.Visible());
    EXPECT_FALSE(Form->Calculating());
    EXPECT_TRUE(Form->NotCalculated);  // the changed inputs are still not calculated
    // The cancelled run must leave no files behind.
    EXPECT_EQ(LeftoverFiles(), 0);

    // The next Calculate runs whole.
    EXPECT_EQ(Form->CalculateButtonClick(), TCommandOutcome::Done) << Case.Trainings;
    EXPECT_FALSE(Form->NotCalculated);
  }
}

// A cancel with nothing running must not linger and stop the next Calculate.
TEST_F(Calculator, CancelOutsideACalculationDoesNothing) {
  Type(1, Rising);
  Form->CancelCalculation();
  EXPECT_EQ(Form->CalculateButtonClick(), TCommandOutcome::Done);
  EXPECT_NE(Form->Label1.Caption(), "");
}

// Item 4 of the list is "5"; the pip factor is 10 to the number of decimals, 100000.
TEST_F(Calculator, FiveDecimalsAreOfferedStoredAndCountTheLevels) {
  EXPECT_EQ(Form->DecimalComboBox.Items(), (TTexts{"1", "2", "3", "4", "5"}));
  Form->DecimalComboBox.SetItemIndex(4);
  EXPECT_EQ(Form->PipFactor, 100000);
  EXPECT_EQ(LevelUnitText(5), "in units of the last decimal of the prices: with 5 decimals, 30 means 0.00030");
  EXPECT_EQ(LevelUnitText(2), "in units of the last decimal of the prices: with 2 decimals, 30 means 0.30");
  // Leaving the field stores the options, so the SYS file now holds 5 decimals.
  Form->StopLossEditExit();
  int SL = 0, TP = 0, Dec = 0;
  LoadOptions(1, SL, TP, Dec, PathOf("SYS"));
  EXPECT_EQ(Dec, 5);

  // A new window reads the five decimals back; a value beyond the list falls back to four.
  for (const auto& [Stored, Shown, Factor] : {std::tuple{5, "5", 100000}, std::tuple{6, "4", 10000}}) {
    SaveOptions(1, 30, 30, Stored, PathOf("SYS"));
    Form = NewWindow();
    EXPECT_EQ(Form->DecimalComboBox.Text(), Shown) << Stored;
    EXPECT_EQ(Form->PipFactor, Factor) << Stored;
  }

  // With five decimals a stop loss of 30 is 0.00030 from the newest price, in five digits.
  SaveOptions(1, 30, 30, 5, PathOf("SYS"));
  Form = NewWindow();
  Type(1, {"1.12300", "1.12310", "1.12320", "1.12330", "1.12340", "1.12350", "1.12360", "1.12370", "1.12380",
           "1.12385"});
  ASSERT_EQ(Form->CalculateButtonClick(), TCommandOutcome::Done);
  // The rising series gives Buy: the stop loss lies 30 units of the fifth decimal below the
  // newest price, the take profit as far above; the prediction keeps five digits.
  ASSERT_EQ(Form->BuySell, SignalKind::Buy);
  EXPECT_EQ(Form->StopLossShortStaticText.Caption(), "1.12355");
  EXPECT_EQ(Form->TakeProfitShortStaticText.Caption(), "1.12415");
  // Only the length is compared, because the predicted value depends on teaching, and seven
  // characters mean five decimals after "1.".
  EXPECT_EQ(Form->PredictedPriceShortStaticText.Caption().size(), std::string("1.12385").size());
}

}  // namespace
