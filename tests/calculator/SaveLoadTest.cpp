#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "calculator/NeuralNetExtend.h"
#include "rtl/IniFiles.h"
#include "rtl/Random.h"
#include "WindowFixture.h"

using namespace qv;

namespace {

struct SaveLoad : test::WindowTest {
  static std::string Read(const std::string& Path) { return ReadBytes(Path); }
  void Fill(TfrmNeuralNetExtend& F, int First, int Last) {
    for (int i = First; i <= Last; ++i) F.Edit(i).SetText("1.33" + std::to_string(10 + i));
  }
  void Save(const std::string& Name) {
    Script.Files.push_back(PathOf(Name));
    Form->SaveButtonClick();
  }
  void Load(TfrmNeuralNetExtend& F, const std::string& Path) {
    Script.Files.push_back(Path);
    F.LoadButtonClick();
  }
};

}  // namespace

TEST_F(SaveLoad, OneCompleteSeriesIsEnoughAndTheFlagsAreComputedAtSaveTime) {
  Fill(*Form, 1, 20);
  Form->Edit(5).SetText("");
  Save("a.SAV");
  const TIniFile Ini(PathOf("a.SAV"));
  EXPECT_EQ(Ini.ReadString("Main", "ShortTermNoData", "?"), "1");
  EXPECT_EQ(Ini.ReadString("Main", "LongTermNoData", "?"), "0");
  EXPECT_EQ(Ini.ReadString("Main", "NotCalculated", "?"), "1");
  EXPECT_TRUE(Form->ShortTermNoData);
  EXPECT_EQ(Form->Caption(), "Calculate - a.SAV");
  ASSERT_EQ(Script.SaveDialogs.size(), 1u);
  EXPECT_EQ(Script.SaveDialogs[0].Filter, "SAV (Quorvane)|*.SAV");
  EXPECT_EQ(Script.SaveDialogs[0].DefaultExt, "*.SAV");
}

TEST_F(SaveLoad, SavingNeedsOneCompleteSeries) {
  Fill(*Form, 1, 20);
  Form->Edit(5).SetText("");
  Form->Edit(15).SetText("");
  Save("b.SAV");
  ASSERT_EQ(Script.Messages.size(), 1u);
  EXPECT_EQ(Script.Messages[0].Text, "Please input or load the data before saving file");
  EXPECT_EQ(Script.Messages[0].Caption, "Save information");
  EXPECT_EQ(Script.Messages[0].Type, TMsgDlgType::Information);
  EXPECT_TRUE(Script.SaveDialogs.empty());
  EXPECT_FALSE(std::filesystem::exists(PathOf("b.SAV")));
}

TEST_F(SaveLoad, TheKeysStandInTheirOrderWithTheirEncodings) {
  Fill(*Form, 1, 20);
  Form->Edit(3).SetText("1,3358");  // texts are stored as they stand
  Form->SumSignal[10] = 1.0 / 3;
  Save("c.SAV");
  const std::string Text = Read(PathOf("c.SAV"));
  EXPECT_EQ(Text.rfind("[Main]\r\nVal_1_01=1.3311\r\nVal_1_02=1.3312\r\nVal_1_03=1,3358\r\n", 0), 0u);
  const char* Order[] = {"Val_1_10=", "Val_1_11=", "Val_2_01=", "Val_2_11=", "SumSignal0=0", "SumSignal10=0.333333333333333",
                         "SumSignal_20=0", "SumSignal_210=0", "SumSignal_250=0", "TimeFrame=1", "Market=0",
                         "Currency=0", "BuySell=0", "BuySell_2=0", "StopLossShort=", "TakeProfitShort=",
                         "PredictedPriceShort=", "StopLossLong=", "TakeProfitLong=", "PredictedPriceLong=",
                         "ShortTermProbability=", "LongTermProbability=", "ShortTermNoData=0", "LongTermNoData=0",
                         "NotCalculated=1"};
  std::size_t Position = 0;
  for (const char* Key : Order) {
    SCOPED_TRACE(Key);
    const std::size_t Found = Text.find(std::string("\r\n") + Key, Position);
    ASSERT_NE(Found, std::string::npos);
    Position = Found + 1;
  }
}

TEST_F(SaveLoad, SaveThenLoadRestoresTheWindow) {
  Fill(*Form, 1, 20);
  Form->ShortTermAddEdit.SetText("1.4");
  Form->LongTermAddEdit.SetText("1.5");
  Form->TimeFrameComboBox.SetItemIndex(3);
  Form->MarketComboBox.SetItemIndex(2);
  Form->CurrencyComboBox.SetItemIndex(13);
  Form->CalculateButtonClick();
  Save("d.SAV");
  const int Kind = Form->BuySell;
  const std::string Probability = Form->Label1.Caption();

  auto Other = NewWindow();
  Load(*Other, PathOf("d.SAV"));
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(Other->Edit(i).Text(), Form->Edit(i).Text());
  EXPECT_EQ(Other->ShortTermAddEdit.Text(), "1.4");
  EXPECT_EQ(Other->LongTermAddEdit.Text(), "1.5");
  EXPECT_EQ(Other->TimeFrameComboBox.Text(), "1 Hour");
  EXPECT_EQ(Other->StopLossEdit.Text(), "50");  // the new time frame's stored options
  EXPECT_EQ(Other->MarketComboBox.Text(), "Stocks");
  EXPECT_FALSE(Other->CurrencyComboBox.Visible());
  EXPECT_EQ(Other->CurrencyComboBox.Text(), "GOLD");
  EXPECT_EQ(Other->BuySell, Kind);
  EXPECT_EQ(Other->Label1.Caption(), Probability);
  EXPECT_EQ(Other->PredictedPriceLongStaticText.Caption(), Form->PredictedPriceLongStaticText.Caption());
  EXPECT_EQ(Other->StopLossShortStaticText.Caption(), Form->StopLossShortStaticText.Caption());
  EXPECT_FALSE(Other->NotCalculated);
  for (std::size_t i = 0; i < 11; ++i) {
    EXPECT_NEAR(Other->SumSignal[i], Form->SumSignal[i], 1e-14);  // 15 significant digits
    EXPECT_NEAR(Other->SumSignal_2[i], Form->SumSignal_2[i], 1e-14);
  }
  EXPECT_EQ(Other->SumSignal_2.size(), 51u);
  EXPECT_EQ(Other->Memo5.Count(), 50);
  EXPECT_EQ(Other->Memo5[20], "0");
  EXPECT_TRUE(Other->PaintBox1.Visible());
  EXPECT_TRUE(Other->Image31.Visible());
  EXPECT_EQ(Other->Image4.Picture(), PictureOfKind(Kind));
  EXPECT_EQ(Other->Caption(), "Calculate - d.SAV");
  EXPECT_EQ(Other->ComboBox1.Text(), "From File");
}

TEST_F(SaveLoad, AFileWithoutNotCalculatedLeavesTheResultDisplay) {
  Form->Image4.SetPicture(TPicture::NoTrade);
  Load(*Form, Write("e.SAV", "[main]\nval_1_01=1.2\nBuySell=1\nShortTermNoData=0\nTimeFrame=99\n"));
  EXPECT_EQ(Form->Edit(1).Text(), "1.2");
  EXPECT_EQ(Form->TimeFrameComboBox.Text(), "15 Min");  // outside the list: unchanged
  EXPECT_TRUE(Form->NotCalculated);
  EXPECT_FALSE(Form->PaintBox1.Visible());
  EXPECT_EQ(Form->Image4.Picture(), TPicture::NoTrade);
}

TEST_F(SaveLoad, ACalculatedFileShowsItsPictures) {
  Load(*Form, Write("f.SAV", "[Main]\nBuySell=1\nBuySell_2=7\nShortTermNoData=0\nLongTermNoData=1\nNotCalculated=0\n"
                             "SumSignal3=abc\n"));
  EXPECT_EQ(Form->Image4.Picture(), TPicture::Sell);
  EXPECT_EQ(Form->Image7.Picture(), TPicture::Sell);
  EXPECT_EQ(Form->Image20.Picture(), TPicture::Sell);
  EXPECT_TRUE(Form->PaintBox1.Visible());
  EXPECT_TRUE(Form->Image30.Visible());
  EXPECT_FALSE(Form->PaintBox2.Visible());
  EXPECT_EQ(Form->Image5.Picture(), TPicture::Empty);  // kind 7: pictures unchanged
  EXPECT_EQ(Form->SumSignal[3], 0);                    // not a number: 0
}

TEST_F(SaveLoad, SavingOntoAnExistingFileKeepsItsOtherKeys) {
  Write("g.SAV", "[Main]\nMine=kept\nVal_1_01=old\n[Other]\nx=1\n");
  Fill(*Form, 1, 10);
  Save("g.SAV");
  const TIniFile Ini(PathOf("g.SAV"));
  EXPECT_EQ(Ini.ReadString("Main", "Mine", ""), "kept");
  EXPECT_EQ(Ini.ReadString("Other", "x", ""), "1");
  EXPECT_EQ(Ini.ReadString("Main", "Val_1_01", ""), "1.3311");
  EXPECT_EQ(Read(PathOf("g.SAV")).find("Val_1_01"), Read(PathOf("g.SAV")).find("Mine") + 10);
}

TEST_F(SaveLoad, ARefusedWriteIsReportedAndChangesNothing) {
  const std::string Path = Write("h.SAV", "[Main]\nVal_1_01=old\n");
  chmod(Path.c_str(), 0444);
  Fill(*Form, 1, 10);
  try {
    Save("h.SAV");
    FAIL() << "no error";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Unable to write to " + Path);
  }
  EXPECT_EQ(Read(Path), "[Main]\nVal_1_01=old\n");
}

TEST_F(SaveLoad, AFileThatIsNoTextChangesNothing) {
  Form->Edit(1).SetText("keep");
  EXPECT_THROW(Load(*Form, Write("i.SAV", std::string("[Main]\nVal_1_01=x\0\x01\x02", 20))), EInOutError);
  EXPECT_EQ(Form->Edit(1).Text(), "keep");
  std::filesystem::create_directory(PathOf("folder.SAV"));
  EXPECT_THROW(Load(*Form, PathOf("folder.SAV")), EInOutError);
  EXPECT_EQ(Form->Edit(1).Text(), "keep");
}

TEST_F(SaveLoad, TheCloseQuestionComesAfterACompletedCalculation) {
  EXPECT_TRUE(Form->FormClose());
  EXPECT_TRUE(Script.Messages.empty());  // never calculated

  Fill(*Form, 1, 10);
  Form->CalculateButtonClick();
  Form->Edit(2).SetText("1.2");  // only Edit1 marks the inputs changed
  Script.Answers = {TModalResult::Yes};
  Script.Files.push_back(PathOf("j.SAV"));
  EXPECT_TRUE(Form->FormClose());
  ASSERT_EQ(Script.Messages.size(), 1u);
  EXPECT_EQ(Script.Messages[0].Text, "Do you want yo save data?");
  EXPECT_EQ(Script.Messages[0].Caption, "Information");
  EXPECT_EQ(Script.Messages[0].Buttons, TMsgDlgButtons::YesNo);
  EXPECT_TRUE(std::filesystem::exists(PathOf("j.SAV")));

  Form->Edit(1).SetText("1.1");
  EXPECT_TRUE(Form->FormClose());
  EXPECT_EQ(Script.Messages.size(), 1u);
}

TEST_F(SaveLoad, EachWindowKeepsItsOwnSignal) {
  Fill(*Form, 1, 10);  // rising: Buy
  Form->CalculateButtonClick();

  auto Other = NewWindow();
  EXPECT_TRUE(Other->FormClose());
  EXPECT_TRUE(Script.Messages.empty()) << "a new window starts not calculated";
  for (int i = 1; i <= 10; ++i) Other->Edit(i).SetText("1.34" + std::to_string(20 - i));  // falling: Sell
  Other->CalculateButtonClick();

  // The first window's file holds its own results, whatever the other one calculated.
  Save("mine.SAV");
  const TIniFile Ini(PathOf("mine.SAV"));
  EXPECT_EQ(Ini.ReadString("Main", "BuySell", "?"), "0");
  EXPECT_EQ(Ini.ReadString("Main", "LongTermNoData", "?"), "1");
  EXPECT_EQ(Ini.ReadString("Main", "NotCalculated", "?"), "0");
  auto Loaded = NewWindow();
  Load(*Loaded, PathOf("mine.SAV"));
  EXPECT_EQ(Loaded->Image4.Picture(), TPicture::Buy);
  EXPECT_EQ(Other->Image4.Picture(), TPicture::Sell);

  // Closing asks only about the window's own unsaved results.
  Form->Edit(1).SetText("1.2");
  EXPECT_TRUE(Form->FormClose());
  EXPECT_TRUE(Script.Messages.empty());
  EXPECT_TRUE(Other->FormClose());
  ASSERT_EQ(Script.Messages.size(), 1u);
  EXPECT_EQ(Script.Messages[0].Text, "Do you want yo save data?");
}
