// A window's instrument: what its file's name and prices say, the settings kept for it alone,
// and its prices kept whole through loads that fail, loads that replace them and saves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "calculator/NeuralNetExtend.h"
#include "files/Options.h"
#include "rtl/IniFiles.h"
#include "WindowFixture.h"

using namespace qv;

namespace {

struct Instrument : test::WindowTest {
  // An export of Count bars whose closes are written Close(i); classic Metatrader lines.
  template <class TClose>
  std::string Export(const std::string& Name, int Count, TClose&& Close) {
    std::string Text;
    for (int i = 0; i < Count; ++i) Text += "2026.12.01,10:00,1,1,1," + Close(i) + ",5\n";
    return Write(Name, Text);
  }
  std::string Wavy(const std::string& Name, double Base, double Step, int Decimals, int Count = 30) {
    return Export(Name, Count, [&](int i) { return FormatFixed(Base + Step * std::sin(1.3 * i) * (1 + i % 3), 0, Decimals); });
  }
  TCommandOutcome Load(TfrmNeuralNetExtend& F, const std::string& File) {
    Script.Files.push_back(File);
    return F.LoadButtonClick();
  }
};

TEST_F(Instrument, AFilesNameAndPricesChooseTheTimeFrameDecimalsAndLevels) {
  struct Case {
    const char* File;
    double Base;
    int Written;       // decimals the closes are written with
    int Decimals;      // decimals the instrument is quoted in
    int TimeFrame;
    const char* Title;
  };
  const Case Cases[] = {
      {"EURUSD-M15.csv", 1.08306, 5, 4, 1, "EUR/USD 15 Min - EURUSD-M15.csv"},
      {"USDJPY_H1.csv", 150.454, 3, 2, 3, "USD/JPY 1 Hour - USDJPY_H1.csv"},
      {"GOLD-M15.csv", 2018.71, 2, 2, 1, "GOLD 15 Min - GOLD-M15.csv"},
      {"DAX-D1.csv", 17916.5, 1, 1, 5, "DAX 1 Day - DAX-D1.csv"},
      {"BTCUSD-H4.csv", 43250.12, 2, 2, 4, "BTCUSD 4 Hours - BTCUSD-H4.csv"},
      {"SHIBUSD.csv", 0.00000923, 8, 5, 1, "SHIBUSD 15 Min - SHIBUSD.csv"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.File);
    const auto F = NewWindow();
    ASSERT_EQ(Load(*F, Wavy(C.File, C.Base, C.Base * 0.001, C.Written)), TCommandOutcome::Done);
    EXPECT_EQ(F->Decimals, C.Decimals);
    EXPECT_EQ(F->PipFactor, static_cast<int>(std::lround(std::pow(10.0, C.Decimals))));
    EXPECT_EQ(F->DecimalComboBox.ItemIndex(), C.Decimals - 1);
    EXPECT_EQ(F->TimeFrameComboBox.ItemIndex(), C.TimeFrame);
    EXPECT_EQ(F->WindowTitle(), C.Title);
    // The levels lie the stop loss and take profit of the time frame, in pips of the
    // instrument, from the newest price.
    const TSignalSettings S = F->FieldSettings();
    EXPECT_EQ(S.StopLoss, DefaultStopLoss(C.TimeFrame));
    TDecision Buy;
    Buy.Kind = SignalKind::Buy;
    const double Last = StrToFloat(F->Edit(10).Text());
    SetLevels(Buy, Last, S, ShortTermRule);
    const double Rounding = 1e-12 * std::fabs(Last);  // of the subtraction, not of the level
    EXPECT_NEAR(Last - Buy.StopLossLevel, S.StopLoss / std::pow(10.0, C.Decimals), Rounding);
    EXPECT_NEAR(Buy.TakeProfitLevel - Last, S.TakeProfit / std::pow(10.0, C.Decimals), Rounding);
  }
}

TEST_F(Instrument, EachWindowKeepsTheSettingsOfItsOwnInstrument) {
  const auto Gold = NewWindow();
  const auto Euro = NewWindow();
  ASSERT_EQ(Load(*Gold, Wavy("GOLD-M15.csv", 2018.71, 2, 2)), TCommandOutcome::Done);
  ASSERT_EQ(Load(*Euro, Wavy("EURUSD-M15.csv", 1.08306, 0.001, 5)), TCommandOutcome::Done);
  // The gold window takes 1 decimal and 500 pips, and stores them for gold on 15 Min.
  Gold->DecimalComboBox.SetItemIndex(0);
  Gold->StopLossEdit.SetText("500");
  Gold->StopLossEditExit();
  // The other window reads its options again, as after the options dialog: unchanged.
  Euro->TimeFrameComboBoxChange();
  EXPECT_EQ(Euro->Decimals, 4);
  EXPECT_EQ(Euro->StopLossEdit.Text(), "30");
  ASSERT_EQ(Euro->CalculateButtonClick(), TCommandOutcome::Done);
  EXPECT_EQ(Euro->Decimals, 4);
  EXPECT_EQ(Euro->PredictedPriceShortStaticText.Caption().find('.'), 1u);
  EXPECT_EQ(Euro->PredictedPriceShortStaticText.Caption().size(), 6u);  // "1.0831": four decimals
  // Typed prices and a new gold window see what was stored for each.
  const auto Typed = NewWindow();
  EXPECT_EQ(Typed->Decimals, DefaultDecimals);
  EXPECT_EQ(Typed->StopLossEdit.Text(), "30");
  const auto Again = NewWindow();
  ASSERT_EQ(Load(*Again, PathOf("GOLD-M15.csv")), TCommandOutcome::Done);
  EXPECT_EQ(Again->Decimals, 1);
  EXPECT_EQ(Again->StopLossEdit.Text(), "500");
  // Another time frame of gold keeps the decimals and has the stop loss of that time frame.
  Again->TimeFrameComboBox.SetItemIndex(5);
  EXPECT_EQ(Again->Decimals, 1);
  EXPECT_EQ(Again->StopLossEdit.Text(), IntToStr(DefaultStopLoss(5)));
}

TEST_F(Instrument, LevelsOutsideAnyMarketAreRefusedAndNothingIsStored) {
  for (const char* Level : {"0", "-10"}) {
    SCOPED_TRACE(Level);
    Form->StopLossEdit.SetText(Level);
    try {
      Form->CalculateButtonClick();
      FAIL() << "no error";
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message(), "'" + std::string(Level) + "' is not a valid stop loss: it must be a whole number of pips above 0");
    }
    EXPECT_TRUE(Form->StopLossEdit.Marked());
    EXPECT_FALSE(TIniFile(PathOf("SYS")).ValueExists("Main", "StopLoss1"));
  }
  Form->StopLossEdit.SetText("30");
  for (int i = 1; i <= 10; ++i) Form->Edit(i).SetText("1.0842");
  for (const char* Price : {"1e308", "-2e9", "inf", "nan"}) {
    SCOPED_TRACE(Price);
    Form->Edit(10).SetText(Price);
    EXPECT_THROW(Form->CalculateButtonClick(), EConvertError);
    EXPECT_TRUE(Form->Edit(10).Marked());
    EXPECT_EQ(Form->Label1.Caption(), "");
  }
}

TEST_F(Instrument, DecimalCommasAreReadAsPoints) {
  // Typed into a field: the same price as with a point.
  for (int i = 1; i <= 10; ++i) Form->Edit(i).SetText(FormatFixed(1.0842 + 0.0004 * (i % 3), 0, 4));
  Form->Edit(10).SetText("1,0874");
  ASSERT_EQ(Form->CalculateButtonClick(), TCommandOutcome::Done);
  EXPECT_EQ(Form->SumSignal[9], 1.0874);
  // A column of a spreadsheet, pasted: those numbers, each with a point.
  EXPECT_TRUE(Form->PastePrices(11, "1,0842\r\n1,0847\r\n1,0839\r\n"));
  EXPECT_EQ(Form->Edit(11).Text(), "1.0842");
  EXPECT_EQ(Form->Edit(13).Text(), "1.0839");
  EXPECT_EQ(PastedPrices("1,0842;1,0847"), (std::vector<std::string>{"1.0842", "1.0847"}));
  // A list of prices with points, separated by commas, is what it always was.
  EXPECT_EQ(PastedPrices("1.0842,1.0847,1.0839"), (std::vector<std::string>{"1.0842", "1.0847", "1.0839"}));
  EXPECT_EQ(PastedPrices("1,2,3"), (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(Instrument, AFailedLoadLeavesTheWindowAsItWas) {
  ASSERT_EQ(Load(*Form, Wavy("GOLD-M15.csv", 2018.71, 2, 2)), TCommandOutcome::Done);
  ASSERT_EQ(Form->CalculateButtonClick(), TCommandOutcome::Done);
  const std::string Title = Form->WindowTitle(), Probability = Form->Label1.Caption(), Price = Form->Edit(10).Text();
  const std::vector<std::string> List = Form->Memo5.Items();
  const int Decimals = Form->Decimals;
  const std::string Bad = Write("EURUSD-H1.csv", "2026.12.01,10:00,1,1,1,1.08306,5\n2026.12.01,11:00,1\n");
  EXPECT_THROW(Load(*Form, Bad), EStringListError);
  EXPECT_THROW(Load(*Form, PathOf("missing-D1.csv")), EInOutError);
  EXPECT_EQ(Load(*Form, Write("prices.DAT", "1\n")), TCommandOutcome::Refused);
  EXPECT_EQ(Form->WindowTitle(), Title);
  EXPECT_EQ(Form->Label1.Caption(), Probability);
  EXPECT_TRUE(Form->PaintBox1.Visible());
  EXPECT_EQ(Form->Edit(10).Text(), Price);
  EXPECT_EQ(Form->Memo5.Items(), List);
  EXPECT_EQ(Form->Decimals, Decimals);
  EXPECT_EQ(Form->ComboBox1.Text(), "From File");
  EXPECT_FALSE(Form->NotCalculated);
}

TEST_F(Instrument, LoadingOtherPricesClearsTheResultsOfTheFormerOnes) {
  ASSERT_EQ(Load(*Form, Wavy("GOLD-M15.csv", 2018.71, 2, 2)), TCommandOutcome::Done);
  ASSERT_EQ(Form->CalculateButtonClick(), TCommandOutcome::Done);
  ASSERT_NE(Form->Label1.Caption(), "");
  ASSERT_EQ(Load(*Form, Wavy("EURUSD-H4.csv", 1.08306, 0.001, 5)), TCommandOutcome::Done);
  for (const TLabelState* Text : {&Form->Label1, &Form->Label2, &Form->PredictedPriceShortStaticText,
                                  &Form->StopLossShortStaticText, &Form->TakeProfitLongStaticText})
    EXPECT_EQ(Text->Caption(), "");
  for (const TControlState* Shown : {static_cast<const TControlState*>(&Form->PaintBox1),
                                     static_cast<const TControlState*>(&Form->PaintBox2),
                                     static_cast<const TControlState*>(&Form->Image4)})
    EXPECT_FALSE(Shown->Visible());
  EXPECT_TRUE(Form->NotCalculated);
  EXPECT_EQ(Form->WindowTitle(), "EUR/USD 4 Hours - EURUSD-H4.csv");
}

TEST_F(Instrument, ALoadedListSavedBeforeCalculatingReopensWhole) {
  ASSERT_EQ(Load(*Form, Wavy("GOLD-M15.csv", 2018.71, 2, 2, 60)), TCommandOutcome::Done);
  Script.Files.push_back(PathOf("gold.SAV"));
  ASSERT_EQ(Form->SaveButtonClick(), TCommandOutcome::Done);
  SetRepeatableSeed(5);
  ASSERT_EQ(Form->CalculateButtonClick(), TCommandOutcome::Done);
  const std::string Before = Form->PredictedPriceLongStaticText.Caption();
  const TVector Chart = Form->SumSignal_2;

  const auto Reopened = NewWindow();
  ASSERT_EQ(Load(*Reopened, PathOf("gold.SAV")), TCommandOutcome::Done);
  EXPECT_EQ(Reopened->ComboBox1.Text(), "From File");
  EXPECT_EQ(Reopened->Memo5.Count(), 50);  // the newest 50, all the long-term series learns
  EXPECT_EQ(Reopened->Instrument, "GOLD");
  EXPECT_EQ(Reopened->Decimals, 2);
  EXPECT_TRUE(Reopened->NotCalculated);
  SetRepeatableSeed(5);
  ASSERT_EQ(Reopened->CalculateButtonClick(), TCommandOutcome::Done);
  EXPECT_EQ(Reopened->SumSignal_2, Chart);
  EXPECT_EQ(Reopened->PredictedPriceLongStaticText.Caption(), Before);
}

TEST_F(Instrument, LevelsWithinOneBarsMoveAreToldAfterCalculate) {
  // GOLD moving about 2 a bar: 30 pips of 2 decimals is 0.30.
  ASSERT_EQ(Load(*Form, Wavy("GOLD-M15.csv", 2018.71, 2, 2)), TCommandOutcome::Done);
  ASSERT_EQ(Form->CalculateButtonClick(), TCommandOutcome::Done);
  const std::string Notice = Form->LevelNoticeText.Caption();
  EXPECT_EQ(Notice.rfind("Stop loss 30 pips (0.30) and take profit 30 pips (0.30) lie within the typical move of one bar (", 0), 0u)
      << Notice;
  Form->StopLossEdit.SetText("2000");
  Form->TakeProfitEdit.SetText("2000");
  ASSERT_EQ(Form->CalculateButtonClick(), TCommandOutcome::Done);
  EXPECT_EQ(Form->LevelNoticeText.Caption(), "");
}

}  // namespace
