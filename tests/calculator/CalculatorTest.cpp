/*
 * Drives the calculator window through its fixture: the short-term series goes in fields 1 to 10
 * and the long-term series in fields 11 to 20, then the tests press buttons and read back fields,
 * captions, flags and chart vectors. Script records message boxes, dialogs and ProcessMessages
 * calls, and its OnProcessMessages hook lets a test act in the middle of a calculation. Options
 * are checked through LoadOptions on the file at PathOf("SYS"). WeighMoves and ChartGeometry are
 * also called directly on hand-made vectors.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/Options.h"
#include "calculator/ChartGeometry.h"
#include "calculator/NeuralNetExtend.h"
#include "rtl/Random.h"
#include "rtl/TextFiles.h"
#include "CalculatorFixture.h"

using namespace qv;
using test::Calculator;
using test::Rising;

// SumSignal starts with 11 entries and SumSignal_2 with 51, and later tests show a calculation
// changing these sizes. PipFactor 10000 goes with four decimals.
TEST_F(Calculator, ANewWindowShowsTheDefaults) {
  EXPECT_EQ(Texts(1, 20), std::vector<std::string>(20, ""));
  EXPECT_EQ(Form->TimeFrameComboBox.Text(), "15 Min");
  EXPECT_EQ(Form->StopLossEdit.Text(), "30");
  EXPECT_EQ(Form->TakeProfitEdit.Text(), "30");
  EXPECT_EQ(Form->DecimalComboBox.Text(), "4");
  EXPECT_EQ(Form->PipFactor, 10000);
  EXPECT_EQ(Form->ComboBox1.Text(), "Manual");
  EXPECT_EQ(Form->Caption(), "Calculate");
  EXPECT_EQ(Form->SumSignal.size(), 11u);
  EXPECT_EQ(Form->SumSignal_2.size(), 51u);
  EXPECT_FALSE(Form->PaintBox1.Visible());
  EXPECT_FALSE(Form->Image30.Visible());
  EXPECT_FALSE(Form->ProgressBar1.Visible());
  EXPECT_FALSE(Form->CheckBox1.Visible());
  EXPECT_TRUE(Form->NotCalculated);
  EXPECT_FALSE(std::filesystem::exists(PathOf("SYS")));  // reading creates no file
}

// AddShort drops field 1, moves every other value up one field and puts the add text in field 10,
// then empties the add field. A press with an empty add field shows one error box and leaves the
// series as it was. The long-term add does the same on fields 11 to 20 and accepts letters.
TEST_F(Calculator, AddShiftsTheSeriesAndAnEmptyAddFieldChangesNothing) {
  Type(1, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
  Form->ShortTermAddEdit.SetText("1.4");
  Form->AddShortButtonClick();
  EXPECT_EQ(Texts(1, 10), (std::vector<std::string>{"2", "3", "4", "5", "6", "7", "8", "9", "10", "1.4"}));
  EXPECT_EQ(Form->ShortTermAddEdit.Text(), "");

  Form->AddShortButtonClick();
  ASSERT_EQ(Script.Messages.size(), 1u);
  EXPECT_EQ(Script.Messages[0].Text, "No data entered!");
  EXPECT_EQ(Script.Messages[0].Caption, "Input error");
  EXPECT_EQ(Script.Messages[0].Type, TMsgDlgType::Error);
  EXPECT_EQ(Texts(1, 10)[9], "1.4");

  Type(11, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"});
  Form->LongTermAddEdit.SetText("k");
  Form->AddLongButtonClick();
  EXPECT_EQ(Texts(11, 20), (std::vector<std::string>{"b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}));
}

// Image32Click empties only the short series, and ClearButtonClick empties only the long one.
// Neither of them touches the loaded list in Memo5.
TEST_F(Calculator, ClearingLeavesTheOtherSeriesAndTheLoadedList) {
  Type(1, Rising);
  Type(11, Rising);
  Form->Memo5.Add("1.5");
  Form->Image32Click();
  EXPECT_EQ(Texts(1, 10), std::vector<std::string>(10, ""));
  EXPECT_EQ(Texts(11, 20), Rising);
  Form->ClearButtonClick();
  EXPECT_EQ(Texts(11, 20), std::vector<std::string>(10, ""));
  EXPECT_EQ(Form->Memo5.Count(), 1);
}

TEST_F(Calculator, MarketChoiceShowsOrHidesTheCurrency) {
  // Expected currency visibility for market indexes 0 to 5. On a failure the message names the
  // market text.
  const bool Visible[] = {true, true, false, false, false, true};
  for (int Market = 0; Market < 6; ++Market) {
    Form->MarketComboBox.SetItemIndex(Market);
    EXPECT_EQ(Form->CurrencyComboBox.Visible(), Visible[Market]) << Form->MarketComboBox.Text();
  }
}

// Decimal index 1 selects two decimals, so PipFactor becomes 100. StopLossEditExit stores stop
// loss, take profit and decimals for the current time frame, which is read back as index 1.
// Selecting time frame 5 loads that frame's stored 80 and 120 into the fields, and the decimals
// are shared. A stop loss that is not an integer raises EConvertError on exit.
TEST_F(Calculator, OptionsFollowTheTimeFrameAndDecimalsAreShared) {
  Form->DecimalComboBox.SetItemIndex(1);
  EXPECT_EQ(Form->PipFactor, 100);
  Form->StopLossEdit.SetText("12");
  Form->TakeProfitEdit.SetText("34");
  Form->StopLossEditExit();
  int SL = 0, TP = 0, Dec = 0;
  LoadOptions(1, SL, TP, Dec, PathOf("SYS"));
  EXPECT_EQ(SL, 12);
  EXPECT_EQ(TP, 34);
  EXPECT_EQ(Dec, 2);
  LoadOptions(5, SL, TP, Dec, PathOf("SYS"));
  EXPECT_EQ(SL, 80);  // another time frame keeps its own values
  EXPECT_EQ(Dec, 2);  // but shares the decimals

  Form->TimeFrameComboBox.SetItemIndex(5);
  EXPECT_EQ(Form->StopLossEdit.Text(), "80");
  EXPECT_EQ(Form->TakeProfitEdit.Text(), "120");
  EXPECT_EQ(Form->DecimalComboBox.Text(), "2");

  Form->StopLossEdit.SetText("abc");
  EXPECT_THROW(Form->StopLossEditExit(), EConvertError);
}

TEST_F(Calculator, OnlyTheFirstPriceFieldMarksTheInputsChanged) {
  // The test clears the flag first so that a change to it can be seen.
  Form->NotCalculated = false;
  Form->Edit(2).SetText("1.5");
  EXPECT_FALSE(Form->NotCalculated);
  Form->Edit(1).SetText("1.5");
  EXPECT_TRUE(Form->NotCalculated);
}

// WeighMoves takes ten prices and a prediction and splits 100 between Buy and Sell with the given
// weight table. With ten equal prices and a higher prediction, the short-term weights give Buy in
// (60.5, 62.5] and the long-term weights give Buy in (56.5, 57.5].
TEST_F(Calculator, WeighingEqualPricesWithAHigherPrediction) {
  TVector Short(10, 1.3);
  Short.push_back(1.4);
  float Buy = 0, Sell = 0;
  WeighMoves(Short, ShortTermWeights, Buy, Sell);
  EXPECT_GT(Buy, 61.5f - 1);
  EXPECT_LE(Buy, 62.5f);
  EXPECT_FLOAT_EQ(Buy + Sell, 100);

  TVector Long(10, 1.3);
  Long.push_back(1.4);
  WeighMoves(Long, LongTermWeights, Buy, Sell);
  EXPECT_GT(Buy, 56.5f);
  EXPECT_LE(Buy, 57.5f);

  // Equal prediction: 50 each before the draw, which moves buy up on a tie.
  TVector Flat(11, 1.3);
  WeighMoves(Flat, ShortTermWeights, Buy, Sell);
  EXPECT_GE(Buy, 50);
  EXPECT_LE(Sell, 50);
  EXPECT_LT(Buy - Sell, 2);

  // Prices equal in 32 bits count as unchanged.
  TVector Close(11, 1.0);
  // 1e-12 is far below the float step near 1.0, which is about 1.2e-7, so the newest price equals
  // the others after conversion.
  Close[10] = 1.0 + 1e-12;
  WeighMoves(Close, ShortTermWeights, Buy, Sell);
  EXPECT_LT(Buy - Sell, 2);
}

// With both series typed, the progress bar reaches LearningEpochs and ProcessMessages runs twice
// per epoch. Afterwards the bar is hidden, no learning file is left, and the options file exists.
TEST_F(Calculator, CalculateGivesBothSignalsAndLeavesNoLearningFile) {
  Type(1, Rising);
  Type(11, Rising);
  int Progress = 0;
  // Taking the maximum records the highest position reached, whatever the bar shows when the run
  // ends.
  Form->ProgressBar1.Changed.Connect([&] { Progress = std::max(Progress, Form->ProgressBar1.Position()); });
  Form->CalculateButtonClick();

  EXPECT_FALSE(Form->NotCalculated);
  EXPECT_FALSE(Form->ShortTermNoData);
  EXPECT_FALSE(Form->LongTermNoData);
  EXPECT_EQ(Progress, LearningEpochs);
  EXPECT_EQ(Script.ProcessMessagesCalls, 2 * LearningEpochs);
  EXPECT_FALSE(Form->ProgressBar1.Visible());
  EXPECT_EQ(LeftoverFiles(), 0);
  EXPECT_TRUE(std::filesystem::exists(PathOf("SYS")));

  for (const TLabelState* Text : {&Form->Label1, &Form->Label2}) {
    SCOPED_TRACE(Text->Caption());
    EXPECT_EQ(Text->Caption().rfind("Buy ", 0), 0u);
    EXPECT_NE(Text->Caption().find("% Sell "), std::string::npos);
  }
  // Nine rising moves outweigh any last move: Buy, with levels from the newest price.
  EXPECT_EQ(Form->BuySell, SignalKind::Buy);
  // With stop loss and take profit of 30 at PipFactor 10000, the short-term distance is 0.0030:
  // 1.3390 - 0.0030 = 1.3360 and 1.3390 + 0.0030 = 1.3420.
  EXPECT_EQ(Form->StopLossShortStaticText.Caption(), "1.3360");
  EXPECT_EQ(Form->TakeProfitShortStaticText.Caption(), "1.3420");
  EXPECT_EQ(Form->BuySell_2, SignalKind::Buy);
  EXPECT_EQ(Form->StopLossLongStaticText.Caption(), "1.3345");   // 1.3390 - 0.0030 * 1.5
  // The take profit lies the same 0.0045 above the newest price: 1.3390 + 0.0045 = 1.3435.
  EXPECT_EQ(Form->TakeProfitLongStaticText.Caption(), "1.3435");
  EXPECT_EQ(Form->Image4.Picture(), TPicture::Buy);
  EXPECT_EQ(Form->Image7.Picture(), TPicture::Buy);
  EXPECT_EQ(Form->Image21.Picture(), TPicture::Buy);
  EXPECT_TRUE(Form->PaintBox1.Visible());
  EXPECT_TRUE(Form->Image31.Visible());
  // In manual mode SumSignal_2 shrinks from 51 to 11 entries. Both vectors hold the ten prices and
  // then the prediction at index 10, so index 9 is the newest price.
  EXPECT_EQ(Form->SumSignal.size(), 11u);
  EXPECT_EQ(Form->SumSignal[9], 1.339);
  EXPECT_EQ(Form->SumSignal_2.size(), 11u);
  EXPECT_NEAR(Form->SumSignal[10], 1.335, 0.1);  // a plausible prediction
  EXPECT_EQ(Form->PredictedPriceShortStaticText.Caption().size(), 6u);
  EXPECT_EQ(Form->Memo5.Count(), 10);  // the short-term texts were appended to the empty list
}

// OnBeforeTeach runs before training, so the hook copies the learning file while it still exists.
TEST_F(Calculator, TheLearningFileHoldsTheSlidingWindows) {
  Type(1, Rising);
  std::string Learning;
  Form->NeuralNetExtended->OnBeforeTeach = [&](TObject*) {
    std::ifstream In(Form->NeuralNetExtended->SourceFileName(), std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    Learning = S.str();
  };
  Form->CalculateButtonClick();
  // The header is 17 characters: four input columns, a result column and CRLF. Prices are written
  // with five decimals.
  EXPECT_EQ(Learning.substr(0, 17), "s1\ts2\ts3\ts4\tres\r\n");
  EXPECT_NE(Learning.find("1.33000\t1.33100\t1.33200\t1.33300\t1.33400\r\n"), std::string::npos);
  // Ten prices give 10 - 5 + 1 = 6 windows of four inputs and one result. Those six rows plus the
  // header make seven lines.
  EXPECT_EQ(std::count(Learning.begin(), Learning.end(), '\n'), 7);
  EXPECT_EQ(Form->NeuralNetExtended->LayerCount(), 4);
  EXPECT_EQ(Form->NeuralNetExtended->Fields(4).FieldType(), FieldKind::Output);
  EXPECT_EQ(Form->NeuralNetExtended->Fields(0).NormType(), NormKind::Sigmoid);
}

// The long series was never typed, so it has no data either. The run still clears NotCalculated,
// but it skips learning: no progress, no message pumping and no chart.
TEST_F(Calculator, ASeriesWithAnEmptyFieldHasNoData) {
  Type(1, Rising);
  Form->Edit(5).SetText("");
  Form->CalculateButtonClick();
  EXPECT_TRUE(Form->ShortTermNoData);
  EXPECT_TRUE(Form->LongTermNoData);
  EXPECT_FALSE(Form->NotCalculated);
  EXPECT_EQ(Form->Label1.Caption(), "");
  EXPECT_FALSE(Form->PaintBox1.Visible());
  EXPECT_FALSE(Form->ProgressBar1.Visible());
  EXPECT_EQ(Script.ProcessMessagesCalls, 0);
  EXPECT_EQ(LeftoverFiles(), 0);
}

// The conversion error leaves CalculateButtonClick with the bad text and the field named in its
// message. NotCalculated stays set, the busy state is cleared, and the long term never starts.
TEST_F(Calculator, ABadPriceEndsTheCommandAndRemovesTheLearningFile) {
  Type(1, Rising);
  Type(11, Rising);
  Form->Edit(3).SetText("1.33x20");
  try {
    Form->CalculateButtonClick();
    FAIL() << "no error";
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "'1.33x20' is not a valid floating point value (short-term price 3)");
  }
  EXPECT_TRUE(Form->NotCalculated);
  EXPECT_TRUE(Form->ProgressBar1.Visible());  // an error leaves the bar as it was
  EXPECT_FALSE(Form->Calculating());
  EXPECT_EQ(Form->Label2.Caption(), "");  // the long term did not run

  // A failure after the learning file was written removes it too.
  Form->Edit(3).SetText("1.3320");
  Form->Edit(8).SetText("oops");
  EXPECT_THROW(Form->CalculateButtonClick(), EConvertError);
  EXPECT_EQ(LeftoverFiles(), 0);
}

// A stop loss that is not an integer fails before the options file is written. "030" is accepted
// and shown again as "30".
TEST_F(Calculator, AStopLossThatIsNoIntegerStopsBeforeAnythingIsStored) {
  Type(1, Rising);
  Form->StopLossEdit.SetText("abc");
  EXPECT_THROW(Form->CalculateButtonClick(), EConvertError);
  EXPECT_FALSE(std::filesystem::exists(PathOf("SYS")));
  Form->StopLossEdit.SetText("030");
  Form->CalculateButtonClick();
  EXPECT_EQ(Form->StopLossEdit.Text(), "30");
}

// Memo5 holds 120 prices from 1.200 to 1.319. From File takes the last 50 of them, indexes 70 to
// 119, which are 1.270 to 1.319. Windows of five over 50 prices give 46 patterns, and the chart
// holds 50 prices plus the prediction.
TEST_F(Calculator, FromFileUsesTheNewestFiftyPricesOfTheList) {
  for (int i = 0; i < 120; ++i) Form->Memo5.Add(FormatFixed(1.2 + 0.001 * i, 0, 4));
  Type(1, Rising);
  Type(11, Rising);
  Form->ComboBox1.OnChange = nullptr;  // "From File" without loading: the list is filled above
  Form->ComboBox1.SetItemIndex(1);
  int Rows = 0;
  Form->NeuralNetExtended1->OnBeforeTeach = [&](TObject*) { Rows = Form->NeuralNetExtended1->PatternCount(); };
  Form->CalculateButtonClick();
  EXPECT_EQ(Rows, 46);
  ASSERT_EQ(Form->SumSignal_2.size(), 51u);
  EXPECT_DOUBLE_EQ(Form->SumSignal_2[0], 1.27);
  EXPECT_DOUBLE_EQ(Form->SumSignal_2[49], 1.319);
  EXPECT_EQ(Form->LongTermPrices.size(), 50u);

  // Fewer than ten prices in the list: no long-term data, no error.
  Form->Memo5.SetStrings({"1.1", "1.2", "1.3"});
  Form->CalculateButtonClick();
  EXPECT_TRUE(Form->LongTermNoData);
  EXPECT_EQ(Form->Label2.Caption(), "");
}

// The hook runs while the calculation pumps messages, and Checked limits it to the first call.
// Inside the hook, both clears leave the series untouched, the commands report Refused, and
// FormClose returns false.
TEST_F(Calculator, CommandsAreRefusedWhileACalculationRuns) {
  Type(1, Rising);
  Type(11, Rising);
  bool Checked = false;
  Script.OnProcessMessages = [&] {
    if (Checked) return;
    Checked = true;
    EXPECT_TRUE(Form->Calculating());
    Form->Image32Click();
    Form->ClearButtonClick();
    // A nested run would rebuild the network under the outer one.
    EXPECT_EQ(Form->CalculateButtonClick(), TCommandOutcome::Refused);
    EXPECT_EQ(Form->LoadButtonClick(), TCommandOutcome::Refused);
    EXPECT_EQ(Form->SaveButtonClick(), TCommandOutcome::Refused);
    EXPECT_FALSE(Form->FormClose());
    EXPECT_EQ(Texts(1, 10), Rising);
  };
  // After the run, no dialog was opened, the source stays Manual, and a signal was shown.
  EXPECT_EQ(Form->CalculateButtonClick(), TCommandOutcome::Done);
  EXPECT_TRUE(Checked);
  EXPECT_FALSE(Form->Calculating());
  EXPECT_EQ(Form->ComboBox1.ItemIndex(), 0);
  EXPECT_TRUE(Script.OpenDialogs.empty());
  EXPECT_TRUE(Script.SaveDialogs.empty());
  EXPECT_NE(Form->Label1.Caption(), "");
}

// Prices of every size the window offers give a prediction a sensible model can give: between
// the series' lowest and highest price, widened by the series' own range. The chart, the
// weighing and the levels use the prices as typed.
TEST_F(Calculator, PricesOfAnySizeGiveAPredictionNearTheSeries) {
  struct Row {
    const char* Name;
    std::vector<std::string> Prices;
    int DecimalsIndex;  // of DecimalComboBox
  };
  // DecimalsIndex selects the window's decimals for each row.
  const Row Rows[] = {
      {"EUR/USD", {"1.0842", "1.0847", "1.0839", "1.0851", "1.0858", "1.0855", "1.0862", "1.0869", "1.0866", "1.0874"}, 3},
      {"USD/JPY", {"151.20", "151.35", "151.10", "151.42", "151.60", "151.55", "151.71", "151.88", "151.80", "152.02"}, 1},
      {"GOLD", {"2030.5", "2032.1", "2031.4", "2035.0", "2038.2", "2036.9", "2040.3", "2042.8", "2041.7", "2044.6"}, 0},
      {"index", {"17905", "17912", "17898", "17920", "17931", "17925", "17938", "17944", "17940", "17950"}, 0},
      {"stock", {"0.0120", "0.0121", "0.0121", "0.0122", "0.0123", "0.0122", "0.0124", "0.0125", "0.0124", "0.0126"}, 3},
      {"negative", {"-37.63", "-35.20", "-30.12", "-28.70", "-25.50", "-20.10", "-18.40", "-15.80", "-12.30", "-10.01"}, 1},
      {"through zero", {"0", "0.5", "-0.3", "0.2", "0", "-0.4", "0.1", "0.3", "0", "-0.2"}, 0},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    Type(1, R.Prices);
    Type(11, R.Prices);
    Form->DecimalComboBox.SetItemIndex(R.DecimalsIndex);
    Form->CalculateButtonClick();
    TVector Prices;
    for (const std::string& Text : R.Prices) Prices.push_back(StrToFloat(Text));
    // For EUR/USD the low is 1.0839, the high is 1.0874 and the range is 0.0035, so the prediction
    // must lie in [1.0804, 1.0909].
    const auto [Low, High] = std::minmax_element(Prices.begin(), Prices.end());
    const double Range = *High - *Low;
    for (const TVector* Chart : {&Form->SumSignal, &Form->SumSignal_2}) {
      ASSERT_EQ(Chart->size(), 11u);
      EXPECT_TRUE(std::equal(Prices.begin(), Prices.end(), Chart->begin()));
      EXPECT_GE(Chart->back(), *Low - Range);
      EXPECT_LE(Chart->back(), *High + Range);
    }
    EXPECT_EQ(Form->PredictedPriceShortStaticText.Caption(), Form->PriceText(Form->SumSignal[10]));
    // The levels lie the stop-loss distance from the newest price as typed.
    if (Form->BuySell != SignalKind::NoTrade) {
      // At PipFactor 10000 the distance is 30 / 10000 = 0.0030. The stop loss lies below the
      // newest price for Buy and above it for Sell.
      const double Distance = 30.0 / Form->PipFactor;
      const double Level = Form->BuySell == SignalKind::Buy ? Prices.back() - Distance : Prices.back() + Distance;
      EXPECT_EQ(Form->StopLossShortStaticText.Caption(), Form->PriceText(Level));
    }
  }
}

// Memo5 is filled with 0.5, so learning from it would show up in SumSignal_2. During the run,
// choosing From File is turned back to Manual, the long fields stay enabled and no dialog opens.
TEST_F(Calculator, TheSourceCannotChangeWhileACalculationRuns) {
  Type(1, Rising);
  Type(11, Rising);
  Form->Memo5.SetStrings(std::vector<std::string>(20, "0.5"));  // not the prices being learnt
  bool Tried = false;
  Script.OnProcessMessages = [&] {
    if (Tried) return;
    Tried = true;
    Script.Files.push_back(Write("other.csv", "a,b,c,d,e,0.5,g\n"));
    Form->ComboBox1.SetItemIndex(1);  // "From File"
    EXPECT_EQ(Form->ComboBox1.Text(), "Manual");
    EXPECT_TRUE(Form->Edit(15).Enabled());
    EXPECT_TRUE(Form->LongTermAddEdit.Enabled());
  };
  Form->CalculateButtonClick();
  EXPECT_TRUE(Tried);
  EXPECT_TRUE(Script.OpenDialogs.empty());
  EXPECT_EQ(Form->Memo5.Count(), 20);
  EXPECT_EQ(Form->SumSignal_2[9], 1.339);  // learnt from the typed prices

  // Once the run is over the choice works again.
  Script.Files.clear();
  // With no file queued in Script.Files, the open dialog is shown once and the choice falls back
  // to Manual.
  Form->ComboBox1.SetItemIndex(1);
  EXPECT_EQ(Form->ComboBox1.Text(), "Manual");  // the dialog was cancelled
  EXPECT_EQ(Script.OpenDialogs.size(), 1u);
}

TEST_F(Calculator, SeededRunsRepeat) {
  std::string First;
  for (int Run = 0; Run < 2; ++Run) {
    // The seed is set again before each run, so both runs give the same signal caption and
    // predicted price.
    SetRepeatableSeed(7);
    Type(1, Rising);
    Form->CalculateButtonClick();
    if (Run == 0) First = Form->Label1.Caption() + Form->PredictedPriceShortStaticText.Caption();
  }
  EXPECT_EQ(Form->Label1.Caption() + Form->PredictedPriceShortStaticText.Caption(), First);
}

TEST(ChartGeometry, ShortTermRisingSeries) {
  TVector V;
  for (int i = 1; i <= 11; ++i) V.push_back(i);
  // The arguments are width 425 and height 249, and false selects short term. The prediction is
  // part of the scale, which runs from 1 to 11 over rows 239 to 10. Points are 40 pixels apart
  // from x 10, so the tenth price lands at x 370 and row 239 - 229 * 9 / 10 ≈ 33.
  const TChartGeometry C = ChartGeometry(V, 425, 249, false);
  EXPECT_EQ(C.Start, (TChartPoint{10, 239}));
  ASSERT_EQ(C.Segments.size(), 9u);
  EXPECT_EQ(C.Segments.back().To, (TChartPoint{370, 33}));
  for (const auto& S : C.Segments) EXPECT_FALSE(S.Falling);
  EXPECT_EQ(C.Badge, (TChartPoint{325, 5}));
}

TEST(ChartGeometry, FlatFallingAndLongSeries) {
  // A flat series has no range, so every point lies on the bottom row.
  const TChartGeometry Flat = ChartGeometry(TVector(11, 1.3), 425, 249, false);
  EXPECT_EQ(Flat.Start.Y, 239);
  for (const auto& S : Flat.Segments) {
    EXPECT_EQ(S.To.Y, 239);
    EXPECT_FALSE(S.Falling);
  }

  // The last segment, from 9 to 8.5, falls. A prediction of 100 stretches the scale, and a
  // prediction of -100 moves the price line up, to a smaller Y.
  TVector Falling{1, 2, 3, 4, 5, 6, 7, 8, 9, 8.5, 100};
  const TChartGeometry F = ChartGeometry(Falling, 425, 249, false);
  EXPECT_TRUE(F.Segments.back().Falling);
  TVector Low = Falling;
  Low.back() = -100;  // a prediction far below lifts the price line
  EXPECT_LT(ChartGeometry(Low, 425, 249, false).Start.Y, F.Start.Y);

  TVector Long(51);
  for (int i = 0; i < 51; ++i) Long[static_cast<std::size_t>(i)] = i;
  // 50 prices 6 pixels apart from x 10 give 49 segments, ending at 10 + 49 * 6 = 304. A long-term
  // series of 11 values uses steps of 35 pixels instead.
  const TChartGeometry L = ChartGeometry(Long, 425, 249, true);
  ASSERT_EQ(L.Segments.size(), 49u);
  EXPECT_EQ(L.Segments.front().To.X, 16);
  EXPECT_EQ(L.Segments.back().To.X, 304);
  EXPECT_EQ(ChartGeometry(TVector(11, 1.0), 425, 249, true).Segments[0].To.X, 45);
}

// Ranges that no double can scale, reachable from a hand-made signal data file, are drawn
// like an empty range: every point on the bottom line.
TEST(ChartGeometry, RangesBeyondADoubleAreDrawnFlat) {
  // In the first and third rows the difference of the extremes overflows a double. In the second
  // row 1e-310 is subnormal, and scaling by it overflows.
  const TVector Rows[] = {
      {-1e308, 1e308, 0, 1, 2, 3, 4, 5, 6, 7, 8},
      {0, 1e-310, 0, 1e-310, 0, 0, 0, 0, 0, 0, 0},
      {-1.7976931348623157e308, 1.7976931348623157e308, 1, 2, 3, 4, 5, 6, 7, 8, 9},
  };
  for (const TVector& V : Rows) {
    SCOPED_TRACE(V[1]);
    for (const bool LongTerm : {false, true}) {
      const TChartGeometry C = ChartGeometry(V, 425, 249, LongTerm);
      EXPECT_EQ(C.Start.Y, 239);
      ASSERT_EQ(C.Segments.size(), 9u);
      for (const auto& S : C.Segments) EXPECT_EQ(S.To.Y, 239);
    }
  }
}
