/*
 * Drives a window's save and load commands with .SAV files, which are INI files with a Main
 * section, and checks what lands on disk and what a window shows after loading. Save and Load each
 * queue one dialog answer before pressing the button, and Script records the dialogs and messages
 * shown. The tests cover when saving is allowed, the order and text of the keys, a full round
 * trip, reading partial or odd files, refused writes, the question asked on closing, results kept
 * for each window, repeatable calculations and byte-identical saves.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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
  // Reads the whole file as bytes, so that line endings and padding can be compared exactly.
  static std::string Read(const std::string& Path) { return ReadBytes(Path); }
  // Field i gets "1.33" followed by 10 + i: field 1 holds 1.3311 and field 20 holds 1.3330.
  void Fill(TfrmNeuralNetExtend& F, int First, int Last) {
    for (int i = First; i <= Last; ++i) F.Edit(i).SetText("1.33" + std::to_string(10 + i));
  }
  // Name is relative to the test folder; an empty Name scripts a cancelled save dialog.
  TCommandOutcome Save(const std::optional<std::string>& Name) {
    Script.Files.push_back(Name ? std::optional(PathOf(*Name)) : std::nullopt);
    return Form->SaveButtonClick();
  }
  // The outcome is dropped; the tests check what the window shows instead.
  void Load(TfrmNeuralNetExtend& F, const std::string& Path) {
    Script.Files.push_back(Path);
    F.LoadButtonClick();
  }
};

}  // namespace

TEST_F(SaveLoad, OneCompleteSeriesIsEnoughAndTheFlagsAreComputedAtSaveTime) {
  Fill(*Form, 1, 20);
  // With field 5 empty the short-term series is incomplete, while fields 11 to 20 stay complete.
  Form->Edit(5).SetText("");
  EXPECT_EQ(Save(std::nullopt), TCommandOutcome::Cancelled);
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(Save("a.SAV"), TCommandOutcome::Done);
  const TIniFile Ini(PathOf("a.SAV"));
  // The no-data flags are worked out from the fields at save time, and the window's own flag
  // follows them.
  EXPECT_EQ(Ini.ReadString("Main", "ShortTermNoData", "?"), "1");
  EXPECT_EQ(Ini.ReadString("Main", "LongTermNoData", "?"), "0");
  EXPECT_EQ(Ini.ReadString("Main", "NotCalculated", "?"), "1");
  EXPECT_TRUE(Form->ShortTermNoData);
  EXPECT_EQ(Form->Caption(), "Calculate - a.SAV");
  // Two dialogs were shown: the cancelled one and the one that saved.
  ASSERT_EQ(Script.SaveDialogs.size(), 2u);
  EXPECT_EQ(Script.SaveDialogs[0].Filter, "SAV (Quorvane)|*.SAV");
  EXPECT_EQ(Script.SaveDialogs[0].DefaultExt, "*.SAV");
}

TEST_F(SaveLoad, SavingNeedsOneCompleteSeries) {
  Fill(*Form, 1, 20);
  Form->Edit(5).SetText("");
  // With field 15 also empty, neither series is complete, so no dialog opens and no file appears.
  Form->Edit(15).SetText("");
  EXPECT_EQ(Save("b.SAV"), TCommandOutcome::Refused);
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
  // The value is written with 15 significant digits, as the expected 0.333333333333333 shows.
  Form->SumSignal[10] = 1.0 / 3;
  Save("c.SAV");
  const std::string Text = Read(PathOf("c.SAV"));
  EXPECT_EQ(Text.rfind("[Main]\r\nVal_1_01=1.3311\r\nVal_1_02=1.3312\r\nVal_1_03=1,3358\r\n", 0), 0u);
  // SumSignal_250 shows that the long-term series is written up to index 50, even when it is zero.
  const char* Order[] = {"Val_1_10=", "Val_1_11=", "Val_2_01=", "Val_2_11=", "SumSignal0=0", "SumSignal10=0.333333333333333",
                         "SumSignal_20=0", "SumSignal_210=0", "SumSignal_250=0", "TimeFrame=1", "Market=0",
                         "Currency=0", "BuySell=0", "BuySell_2=0", "StopLossShort=", "TakeProfitShort=",
                         "PredictedPriceShort=", "StopLossLong=", "TakeProfitLong=", "PredictedPriceLong=",
                         "ShortTermProbability=", "LongTermProbability=", "ShortTermNoData=0", "LongTermNoData=0",
                         "NotCalculated=1"};
  // Each key must begin a line after the line of the key before it, so the loop checks order as
  // well as presence. Position moves one past each match so that the next search starts beyond it.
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
  // Time frame 3 is 1 Hour, market 2 is Stocks and currency 13 is GOLD, as the loaded window
  // shows.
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
  EXPECT_EQ(Other->SumSignal, Form->SumSignal);
  EXPECT_EQ(Other->SumSignal_2, Form->SumSignal_2);  // the eleven values, without the padding
  // The loaded price list holds the long-term prices the chart was drawn from.
  ASSERT_EQ(Other->Memo5.Count(), 10);
  // Compared as numbers, so only the values of the long-term fields 11 to 20 must match, not their
  // spelling.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(StrToFloat(Other->Memo5[i]), StrToFloat(Form->Edit(11 + i).Text()));
  EXPECT_TRUE(Other->PaintBox1.Visible());
  EXPECT_TRUE(Other->Image31.Visible());
  EXPECT_EQ(Other->Image4.Picture(), PictureOfKind(Kind));
  EXPECT_EQ(Other->Caption(), "Calculate - d.SAV");
  EXPECT_EQ(Other->ComboBox1.Text(), "From File");
}

TEST_F(SaveLoad, AFileWithoutNotCalculatedLeavesTheResultDisplay) {
  Form->Image4.SetPicture(TPicture::NoTrade);
  // Section and key names are read in any case, TimeFrame 99 lies outside the list, and the file
  // has no NotCalculated key.
  Load(*Form, Write("e.SAV", "[main]\nval_1_01=1.2\nBuySell=1\nShortTermNoData=0\nTimeFrame=99\n"));
  EXPECT_EQ(Form->Edit(1).Text(), "1.2");
  EXPECT_EQ(Form->TimeFrameComboBox.Text(), "15 Min");  // outside the list: unchanged
  // Without NotCalculated=0 the file counts as not calculated: the chart stays hidden, and Image4
  // keeps its picture although BuySell is 1.
  EXPECT_TRUE(Form->NotCalculated);
  EXPECT_FALSE(Form->PaintBox1.Visible());
  EXPECT_EQ(Form->Image4.Picture(), TPicture::NoTrade);
}

TEST_F(SaveLoad, ACalculatedFileShowsItsPictures) {
  // BuySell 1 shows Sell on Image4, Image7 and Image20, and LongTermNoData=1 hides the long-term
  // chart while the short-term one shows.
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
  // Keys that already exist must survive, here one unknown to the window and a whole other
  // section.
  Write("g.SAV", "[Main]\nMine=kept\nVal_1_01=old\n[Other]\nx=1\n");
  Fill(*Form, 1, 10);
  Save("g.SAV");
  const TIniFile Ini(PathOf("g.SAV"));
  EXPECT_EQ(Ini.ReadString("Main", "Mine", ""), "kept");
  EXPECT_EQ(Ini.ReadString("Other", "x", ""), "1");
  EXPECT_EQ(Ini.ReadString("Main", "Val_1_01", ""), "1.3311");
  // Offset 10 is the length of "Mine=kept\n". So Val_1_01 is rewritten in its old place right
  // after Mine, and the line before it keeps its single \n ending.
  EXPECT_EQ(Read(PathOf("g.SAV")).find("Val_1_01"), Read(PathOf("g.SAV")).find("Mine") + 10);
}

TEST_F(SaveLoad, ARefusedWriteIsReportedAndChangesNothing) {
  const std::string Path = Write("h.SAV", "[Main]\nVal_1_01=old\n");
  // The file is read-only for everyone, so the save fails on writing.
  chmod(Path.c_str(), 0444);
  Fill(*Form, 1, 10);
  try {
    Save("h.SAV");
    FAIL() << "no error";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Unable to write to " + Path);
  }
  // The old bytes stay exactly as they were.
  EXPECT_EQ(Read(Path), "[Main]\nVal_1_01=old\n");
}

// Saving over the export the prices were loaded from would turn it into an INI file: refused
// under any name that leads to it, while other files, and a signal data file that was loaded,
// are saved as usual. A name without a file part is refused too.
TEST_F(SaveLoad, TheLoadedExportAndANameWithoutAFileAreNotWrittenOver) {
  std::string Export;
  // Twelve closes from 1.0810 to 1.0821.
  for (int i = 0; i < 12; ++i) Export += "2024.03.04,10:00,1.1,1.2,1.0,1.08" + std::to_string(10 + i) + ",5\r\n";
  const std::string Csv = Write("prices.csv", Export);
  // A second name that leads to the same export.
  ASSERT_EQ(::symlink(Csv.c_str(), PathOf("other-name.csv").c_str()), 0);
  Load(*Form, Csv);
  ASSERT_EQ(Form->Memo5.Count(), 12);
  // The names are the export's own path, the link, a detour through sub, and the bare folder. Each
  // must fail with its normalised name and leave the export and the caption untouched.
  for (const std::string& Name : {Csv, PathOf("other-name.csv"), PathOf("sub/../prices.csv"), Folder}) {
    SCOPED_TRACE(Name);
    // sub must exist for the detour through it to resolve; making it again on each pass raises no
    // error.
    std::filesystem::create_directory(PathOf("sub"));
    Script.Files.push_back(Name);
    const std::string Caption = Form->Caption();
    std::string Message = "no error";
    try {
      Form->SaveButtonClick();
    } catch (const Exception& E) {
      Message = E.Message();
    }
    EXPECT_EQ(Message, "Unable to write to " + std::filesystem::path(Name).lexically_normal().string());
    EXPECT_EQ(Read(Csv), Export);
    EXPECT_EQ(Form->Caption(), Caption);
  }
  // No file named only by the extension was written from the bare folder.
  EXPECT_FALSE(std::filesystem::exists(PathOf(".SAV")));

  Save("saved.SAV");
  // The newest exported close, 1.0821, landed in field 10 and was saved.
  EXPECT_EQ(TIniFile(PathOf("saved.SAV")).ReadString("Main", "Val_1_10", ""), "1.0821");
  // Loading the saved file makes it the loaded file, and unlike the export it may be written over.
  Load(*Form, PathOf("saved.SAV"));
  Form->Edit(1).SetText("1.0999");
  Save("saved.SAV");
  EXPECT_EQ(TIniFile(PathOf("saved.SAV")).ReadString("Main", "Val_1_01", ""), "1.0999") << "a loaded signal data file is saved again";
  Save("prices.csv");
  EXPECT_NE(Read(Csv), Export) << "once another file was loaded, the export is a file like any other";
}

TEST_F(SaveLoad, AFileThatIsNoTextChangesNothing) {
  Form->Edit(1).SetText("keep");
  // The length 20 keeps the NUL and the two control bytes after it, which a plain C string would
  // cut off.
  EXPECT_THROW(Load(*Form, Write("i.SAV", std::string("[Main]\nVal_1_01=x\0\x01\x02", 20))), EInOutError);
  EXPECT_EQ(Form->Edit(1).Text(), "keep");
  // A folder with a .SAV name cannot be read as a file either.
  std::filesystem::create_directory(PathOf("folder.SAV"));
  EXPECT_THROW(Load(*Form, PathOf("folder.SAV")), EInOutError);
  EXPECT_EQ(Form->Edit(1).Text(), "keep");
}

TEST_F(SaveLoad, TheCloseQuestionComesOnlyForResultsNoFileHolds) {
  EXPECT_TRUE(Form->FormClose());
  EXPECT_TRUE(Script.Messages.empty());  // never calculated

  Fill(*Form, 1, 10);
  Form->CalculateButtonClick();
  Form->Edit(2).SetText("1.2");  // only Edit1 marks the inputs changed
  // Cancel keeps the window, and saves nothing; so does Yes whose save dialog is cancelled.
  Script.Answers = {TModalResult::Cancel, TModalResult::Yes};
  EXPECT_FALSE(Form->FormClose());
  // The Yes answer opens a save dialog, which this cancels, so the window still stays open.
  Script.Files.push_back(std::nullopt);
  EXPECT_FALSE(Form->FormClose());
  ASSERT_EQ(Script.Messages.size(), 2u);
  EXPECT_EQ(Script.Messages[0].Text, "Do you want to save the data of \"EUR/USD 15 Min\"?");
  EXPECT_EQ(Script.Messages[0].Caption, "Information");
  EXPECT_EQ(Script.Messages[0].Buttons, TMsgDlgButtons::YesNoCancel);
  // Only the Yes answer opened a save dialog.
  EXPECT_EQ(Script.SaveDialogs.size(), 1u);

  // Yes saves, and the window may close; saved, it asks no more.
  Script.Answers = {TModalResult::Yes};
  Script.Files.push_back(PathOf("j.SAV"));
  // Yes with a file name saves to that file and lets the window close.
  EXPECT_TRUE(Form->FormClose());
  EXPECT_TRUE(std::filesystem::exists(PathOf("j.SAV")));
  ASSERT_EQ(Script.Messages.size(), 3u);
  EXPECT_EQ(Script.Messages[2].Text, Script.Messages[0].Text);
  // Once saved, the results are in a file, so no fourth question comes.
  EXPECT_TRUE(Form->FormClose());
  EXPECT_EQ(Script.Messages.size(), 3u);

  // A new calculation is in no file again; a file just opened is.
  Form->CalculateButtonClick();
  Script.Answers = {TModalResult::No};
  EXPECT_TRUE(Form->FormClose());
  EXPECT_EQ(Script.Messages.size(), 4u);
  auto Reopened = NewWindow();
  Load(*Reopened, PathOf("j.SAV"));
  // This window was loaded from a file that holds calculated results, so closing it asks nothing.
  EXPECT_FALSE(Reopened->NotCalculated);
  EXPECT_TRUE(Reopened->FormClose());
  EXPECT_EQ(Script.Messages.size(), 4u);

  // Edit 1 changes the inputs, after which closing asks nothing, although the last results were
  // not saved.
  Form->Edit(1).SetText("1.1");
  EXPECT_TRUE(Form->FormClose());
  EXPECT_EQ(Script.Messages.size(), 4u);
}

TEST_F(SaveLoad, EachWindowKeepsItsOwnSignal) {
  Fill(*Form, 1, 10);  // rising: Buy
  Form->CalculateButtonClick();

  auto Other = NewWindow();
  EXPECT_TRUE(Other->FormClose());
  EXPECT_TRUE(Script.Messages.empty()) << "a new window starts not calculated";
  // Field i gets "1.34" followed by 20 - i, from 1.3419 down to 1.3410.
  for (int i = 1; i <= 10; ++i) Other->Edit(i).SetText("1.34" + std::to_string(20 - i));  // falling: Sell
  Other->CalculateButtonClick();

  // The first window's file holds its own results, whatever the other one calculated.
  Save("mine.SAV");
  const TIniFile Ini(PathOf("mine.SAV"));
  // BuySell 0 is Buy, and with fields 11 to 20 empty the long-term series has no data.
  EXPECT_EQ(Ini.ReadString("Main", "BuySell", "?"), "0");
  EXPECT_EQ(Ini.ReadString("Main", "LongTermNoData", "?"), "1");
  EXPECT_EQ(Ini.ReadString("Main", "NotCalculated", "?"), "0");
  auto Loaded = NewWindow();
  Load(*Loaded, PathOf("mine.SAV"));
  EXPECT_EQ(Loaded->Image4.Picture(), TPicture::Buy);
  EXPECT_EQ(Other->Image4.Picture(), TPicture::Sell);

  // Closing asks only about the window's own unsaved results.
  Form->Edit(1).SetText("1.2");
  // Changing Edit 1 spares Form the question, while Other still has unsaved results.
  EXPECT_TRUE(Form->FormClose());
  EXPECT_TRUE(Script.Messages.empty());
  EXPECT_TRUE(Other->FormClose());
  ASSERT_EQ(Script.Messages.size(), 1u);
  EXPECT_EQ(Script.Messages[0].Text, "Do you want to save the data of \"EUR/USD 15 Min\"?");
}

// A file keeps the situation it was saved in: loading it and calculating gives the saved
// long-term result again, whether the prices were typed or loaded, in files of any version.
TEST_F(SaveLoad, LoadThenCalculateReproducesTheSavedSituation) {
  Fill(*Form, 1, 10);
  const char* Peaks[] = {"1.0931", "1.0946", "1.0912", "1.0921", "1.0894", "1.0902", "1.0871", "1.0879", "1.0853", "1.0829"};
  // Short-term fields come from Fill and long-term fields from Peaks.
  for (int i = 0; i < 10; ++i) Form->Edit(11 + i).SetText(Peaks[i]);
  // Seed 5 is set before both calculations so that their results can be compared exactly.
  SetRepeatableSeed(5);
  Form->CalculateButtonClick();
  Save("typed.SAV");

  auto Other = NewWindow();
  Load(*Other, PathOf("typed.SAV"));
  EXPECT_EQ(Other->ComboBox1.Text(), "From File");
  // The loaded list holds the ten long-term prices, so the calculation learns from the same
  // prices.
  EXPECT_EQ(Other->Memo5.Count(), 10);
  SetRepeatableSeed(5);
  Other->CalculateButtonClick();
  EXPECT_EQ(Other->SumSignal_2, Form->SumSignal_2);
  EXPECT_EQ(Other->Label2.Caption(), Form->Label2.Caption());
  EXPECT_EQ(Other->PredictedPriceLongStaticText.Caption(), Form->PredictedPriceLongStaticText.Caption());
  EXPECT_EQ(Other->StopLossLongStaticText.Caption(), Form->StopLossLongStaticText.Caption());
  EXPECT_EQ(Other->BuySell_2, Form->BuySell_2);

  // A file of an earlier version: 15 digits, a calculation from 20 loaded prices, padding.
  std::string Old = "[Main]\r\n";
  // The long-term fields hold 1.211 to 1.220, which differ from the chart series below.
  for (int i = 1; i <= 10; ++i) Old += "Val_2_" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "=1.2" + std::to_string(i + 10) + "\r\n";
  // Chart values 1.20 to 1.219 come first, then the prediction at index 20 and zero padding from
  // 21 to 50.
  for (int i = 0; i < 20; ++i) Old += "SumSignal_2" + std::to_string(i) + "=1.2" + std::to_string(i) + "\r\n";
  Old += "SumSignal_220=1.23333333333333\r\n";
  for (int i = 21; i <= 50; ++i) Old += "SumSignal_2" + std::to_string(i) + "=0\r\n";
  Old += "NotCalculated=0\r\n";
  auto Earlier = NewWindow();
  Load(*Earlier, Write("old.SAV", Old));
  ASSERT_EQ(Earlier->Memo5.Count(), 20);  // the prices; neither the prediction nor the padding
  // The file's 1.20 comes back as 1.2. The list takes its values from the chart series, not from
  // Val_2, and writes them again instead of keeping the file's texts.
  EXPECT_EQ(Earlier->Memo5[0], "1.2");
  EXPECT_EQ(Earlier->Memo5[19], "1.219");
  // Twenty prices plus the prediction; the padding is dropped.
  EXPECT_EQ(Earlier->SumSignal_2.size(), 21u);
  EXPECT_EQ(Earlier->SumSignal_2.back(), 1.23333333333333);

  // A window saved before any calculation holds no chart series: its long-term prices are
  // the ones to learn.
  auto Fresh = NewWindow();
  // Only long-term prices, never calculated, saved under a scripted name.
  for (int i = 0; i < 10; ++i) Fresh->Edit(11 + i).SetText(Peaks[i]);
  Script.Files.push_back(PathOf("fresh.SAV"));
  Fresh->SaveButtonClick();
  auto Reloaded = NewWindow();
  Load(*Reloaded, PathOf("fresh.SAV"));
  ASSERT_EQ(Reloaded->Memo5.Count(), 10);
  EXPECT_EQ(Reloaded->Memo5[0], "1.0931");
  EXPECT_EQ(Reloaded->Memo5[9], "1.0829");
}

// Saving, loading and saving again gives the same bytes, and so does saving one window twice,
// also for texts padded with blanks (one decimal writes 1.5 as " 1.5").
TEST_F(SaveLoad, SaveLoadSaveGivesTheSameBytes) {
  // Index 0 is one decimal.
  Form->DecimalComboBox.SetItemIndex(0);
  // Width 4 with one decimal: field 1 gets " 1.2" and field 10 gets " 2.1".
  for (int i = 1; i <= 10; ++i) Form->Edit(i).SetText(FormatFixed(1.1 + i / 10.0, 4, 1));
  // A trailing blank, which must survive save and load.
  Form->LongTermAddEdit.SetText("1.9 ");
  Form->CalculateButtonClick();
  // Calculating leaves the padded text as it was.
  ASSERT_EQ(Form->Edit(1).Text(), " 1.2");
  Save("first.SAV");
  const std::string First = Read(PathOf("first.SAV"));
  // Saving over its own file twice more must not change a byte.
  Save("first.SAV");
  Save("first.SAV");
  EXPECT_EQ(Read(PathOf("first.SAV")), First);

  auto Other = NewWindow();
  Load(*Other, PathOf("first.SAV"));
  EXPECT_EQ(Other->Edit(1).Text(), " 1.2");
  EXPECT_EQ(Other->LongTermAddEdit.Text(), "1.9 ");
  EXPECT_EQ(Other->PredictedPriceShortStaticText.Caption(), Form->PredictedPriceShortStaticText.Caption());
  // The loaded window saved under a new name must reproduce the first file exactly.
  Script.Files.push_back(PathOf("second.SAV"));
  Other->SaveButtonClick();
  EXPECT_EQ(Read(PathOf("second.SAV")), First);
}
