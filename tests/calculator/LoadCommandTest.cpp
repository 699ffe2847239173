/*
 * Drives a window's load command through scripted open dialogs and checks the price list, the
 * twenty fields, the mode box, the caption and what the script recorded. Each Load queues the file
 * that the next open dialog returns, then presses the button. The tests cover a good export, the
 * decimals that prices are written with, cancelling, loading a second time, an unsupported
 * extension, and files that fail part way; a failed file leaves the window as it was.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "calculator/NeuralNetExtend.h"
#include "WindowFixture.h"

using namespace qv;

namespace {

struct LoadCommand : test::WindowTest {
  // A classic Metatrader export: date, time, open, high, low, close, volume.
  std::string Csv(const std::string& Name, int Lines) {
    std::string Text;
    for (int i = 1; i <= Lines; ++i)
      Text += "2026.12.01,10:" + std::to_string(10 + i) + ",1.1,1.2,1.0," + std::to_string(1.4 + i * 0.0001).substr(0, 6) + ",100\r\n";
    return Write(Name, Text);
  }
  static std::string Repeat(const std::string& Line, int Times) {
    std::string Text;
    for (int i = 0; i < Times; ++i) Text += Line;
    return Text;
  }
  // An empty File scripts a cancelled dialog.
  TCommandOutcome Load(const std::optional<std::string>& File) {
    Script.Files.push_back(File);
    return Form->LoadButtonClick();
  }
  // Texts of fields First to Last, both included, so that whole series can be compared at once.
  std::vector<std::string> Texts(int First, int Last) const {
    std::vector<std::string> Result;
    for (int i = First; i <= Last; ++i) Result.push_back(Form->Edit(i).Text());
    return Result;
  }
};

}  // namespace

TEST_F(LoadCommand, ACsvFillsTheListAndBothSeries) {
  // Twelve prices: the list keeps all of them, oldest first. Fields 1 to 10 take the newest ten,
  // prices 3 to 12, and fields 11 to 20 repeat them.
  EXPECT_EQ(Load(Csv("prices.csv", 12)), TCommandOutcome::Done);  // a lower-case extension is read as CSV
  EXPECT_EQ(Form->Memo5.Count(), 12);
  EXPECT_EQ(Form->Memo5[0], "1.4001");
  EXPECT_EQ(Form->Edit(1).Text(), "1.4003");
  EXPECT_EQ(Form->Edit(10).Text(), "1.4012");
  EXPECT_EQ(Texts(11, 20), Texts(1, 10));
  EXPECT_EQ(Form->ComboBox1.Text(), "From File");
  // Loaded prices lock the long-term fields and their addition field.
  EXPECT_FALSE(Form->Edit(11).Enabled());
  EXPECT_FALSE(Form->LongTermAddEdit.Enabled());
  EXPECT_EQ(Form->Caption(), "Calculate - prices.csv");
  EXPECT_TRUE(Form->NotCalculated);
  ASSERT_EQ(Script.OpenDialogs.size(), 1u);
  EXPECT_EQ(Script.OpenDialogs[0].Filter,
            "CSV (Metatrader)|*.CSV|XML (TradeStation)|*.XML|TXT (DealBook360)|*.TXT|SAV (Quorvane)|*.SAV|"
            "All Supported Files|*.CSV;*.XML;*.TXT;*.SAV");
}

TEST_F(LoadCommand, PricesAreWrittenWithTheDecimalsOfTheirInstrument) {
  // An instrument seen for the first time is quoted in the decimals of its prices; one with
  // decimals of its own keeps them.
  const std::string File = Write("d.csv", Repeat("a,b,c,d,e,1.4567,g\n", 10));
  // Index 1 asks for 2 decimals, yet the load sets 4, the decimals 1.4567 is written with, because
  // d has no stored options.
  Form->DecimalComboBox.SetItemIndex(1);
  Load(File);
  EXPECT_EQ(Form->Decimals, 4);
  EXPECT_EQ(Form->Edit(1).Text(), "1.4567");
  // The stored options of e give it 2 decimals, so its close 1.5678 shows as 1.57.
  SaveInstrumentOptions("e", 1, {30, 30, 2}, Form->OptionsFile());
  Load(Write("e.csv", Repeat("a,b,c,d,e,1.5678,g\n", 10)));
  EXPECT_EQ(Form->Decimals, 2);
  EXPECT_EQ(Form->Edit(10).Text(), "1.57");
  ASSERT_EQ(Script.OpenDialogs.size(), 2u);
  EXPECT_EQ(Script.OpenDialogs[1].FileName, File);  // the dialog remembers the last file
}

TEST_F(LoadCommand, CancellingGoesBackToManual) {
  EXPECT_EQ(Load(std::nullopt), TCommandOutcome::Cancelled);
  EXPECT_EQ(Form->ComboBox1.Text(), "Manual");
  EXPECT_TRUE(Form->Edit(15).Enabled());
  EXPECT_EQ(Form->Caption(), "Calculate");
}

TEST_F(LoadCommand, LoadingAgainInFromFileModeOpensTheDialogAgain) {
  Load(Csv("a.csv", 10));
  // When cancelling in From File mode, unlike in Manual mode, the loaded list and the mode stay.
  Load(std::nullopt);
  EXPECT_EQ(Script.OpenDialogs.size(), 2u);
  EXPECT_EQ(Form->ComboBox1.Text(), "From File");  // cancelled: the window stays as it was
  EXPECT_EQ(Load(Csv("a.csv", 10)), TCommandOutcome::Done);
  EXPECT_EQ(Load(Csv("b.csv", 11)), TCommandOutcome::Done) << "loading again in \"From File\" mode";
  EXPECT_EQ(Form->ComboBox1.Text(), "From File");
  EXPECT_EQ(Form->Memo5.Count(), 11);
}

TEST_F(LoadCommand, AnUnsupportedExtensionChangesNothing) {
  Form->Edit(1).SetText("keep");
  Form->Memo5.Add("1.1");
  // The message is the only effect of a refused extension.
  EXPECT_EQ(Load(Write("prices.DAT", "1,2,3,4,5,6\n")), TCommandOutcome::Refused);
  ASSERT_EQ(Script.Messages.size(), 1u);
  EXPECT_EQ(Script.Messages[0].Text, "Unsupported file format!");
  EXPECT_EQ(Script.Messages[0].Caption, "Information");
  EXPECT_EQ(Form->Edit(1).Text(), "keep");
  EXPECT_EQ(Form->Memo5.Count(), 1);
  EXPECT_EQ(Form->ComboBox1.Text(), "Manual");
  EXPECT_EQ(Form->Caption(), "Calculate");
}

TEST_F(LoadCommand, ErrorsKeepWhatWasThere) {
  Form->Edit(1).SetText("keep");
  try {
    // Four prices are fewer than the ten fields need, and the message names the file and the
    // count.
    Load(Csv("short.csv", 4));
    FAIL() << "no error";
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "'' is not a valid floating point value (short.csv holds 4 prices, fewer than ten)");
  }
  EXPECT_EQ(Form->Edit(1).Text(), "keep");
  // A failed load fills neither the list nor any field.
  EXPECT_EQ(Form->Memo5.Count(), 0);

  try {
    Load(Write("broken.csv", "a,b,c,d,e,1.5,g\na,b,c\n"));
    FAIL() << "no error";
  } catch (const EStringListError& E) {
    EXPECT_EQ(E.Message(), "List index out of bounds (5) on line 2 of broken.csv");
  }
  EXPECT_EQ(Form->Memo5.Count(), 0);
  EXPECT_EQ(Form->Edit(1).Text(), "keep");

  std::string Bad;
  // Ten lines whose third close is x.
  for (int i = 1; i <= 10; ++i) Bad += "d,t,1,1,1," + std::string(i == 3 ? "x" : "1.2") + ",5\n";
  try {
    Load(Write("bad.csv", Bad));
    FAIL() << "no error";
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "'x' is not a valid floating point value (price 3 of the 10 in bad.csv)");
  }
  EXPECT_EQ(Form->Edit(1).Text(), "keep");  // no field takes a price of a list that fails
  EXPECT_THROW(Load(PathOf("missing.csv")), EInOutError);
  EXPECT_EQ(Form->Memo5.Count(), 0);
}
