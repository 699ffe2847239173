#include "files/SignalFile.h"

#include <utility>
#include <vector>

#include "calculator/NeuralNetExtend.h"
#include "files/PriceExports.h"
#include "rtl/Exceptions.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"
#include "rtl/TextFiles.h"

namespace qv {

namespace {

const char* const SMain = "Main";
const char* const SSaveRequired = "Please input or load the data before saving file";
const char* const SSaveCaption = "Save information";
const char* const SSaveQuestion = "Do you want yo save data?";
const char* const SInformation = "Information";

// "Val_1_01" to "Val_1_11": two digits, as the file has always named them.
std::string PriceKey(int Series, int Number) {
  return "Val_" + IntToStr(Series) + "_" + (Number < 10 ? "0" : "") + IntToStr(Number);
}

bool AnyEmpty(const TfrmNeuralNetExtend& Form, int First, int Last) {
  for (int i = First; i <= Last; ++i)
    if (Form.Edit(i).Text().empty()) return true;
  return false;
}

void SetChoice(TComboBoxState& Choice, int Index) {
  // An index outside the list leaves the choice as it is.
  if (Index >= 0 && Index < static_cast<int>(Choice.Items().size())) Choice.SetItemIndex(Index);
}

}  // namespace

void WriteSignalFile(TfrmNeuralNetExtend& Form, const std::string& FileName) {
  ShortTermNoData = AnyEmpty(Form, 1, 10);
  LongTermNoData = AnyEmpty(Form, 11, 20);
  std::vector<std::pair<std::string, std::string>> Keys;
  for (int i = 1; i <= 10; ++i) Keys.emplace_back(PriceKey(1, i), Form.Edit(i).Text());
  Keys.emplace_back(PriceKey(1, 11), Form.ShortTermAddEdit.Text());
  for (int i = 1; i <= 10; ++i) Keys.emplace_back(PriceKey(2, i), Form.Edit(10 + i).Text());
  Keys.emplace_back(PriceKey(2, 11), Form.LongTermAddEdit.Text());
  for (int i = 0; i <= 10; ++i)
    Keys.emplace_back("SumSignal" + IntToStr(i),
                      FloatToStr(i < static_cast<int>(Form.SumSignal.size()) ? Form.SumSignal[static_cast<std::size_t>(i)] : 0.0));
  // Slots beyond the end of a shorter long-term series are written as 0.
  for (int i = 0; i <= 50; ++i)
    Keys.emplace_back("SumSignal_2" + IntToStr(i),
                      FloatToStr(i < static_cast<int>(Form.SumSignal_2.size()) ? Form.SumSignal_2[static_cast<std::size_t>(i)] : 0.0));
  Keys.emplace_back("TimeFrame", IntToStr(Form.TimeFrameComboBox.ItemIndex()));
  Keys.emplace_back("Market", IntToStr(Form.MarketComboBox.ItemIndex()));
  Keys.emplace_back("Currency", IntToStr(Form.CurrencyComboBox.ItemIndex()));
  Keys.emplace_back("BuySell", IntToStr(BuySell));
  Keys.emplace_back("BuySell_2", IntToStr(BuySell_2));
  Keys.emplace_back("StopLossShort", Form.StopLossShortStaticText.Caption());
  Keys.emplace_back("TakeProfitShort", Form.TakeProfitShortStaticText.Caption());
  Keys.emplace_back("PredictedPriceShort", Form.PredictedPriceShortStaticText.Caption());
  Keys.emplace_back("StopLossLong", Form.StopLossLongStaticText.Caption());
  Keys.emplace_back("TakeProfitLong", Form.TakeProfitLongStaticText.Caption());
  Keys.emplace_back("PredictedPriceLong", Form.PredictedPriceLongStaticText.Caption());
  Keys.emplace_back("ShortTermProbability", Form.Label1.Caption());
  Keys.emplace_back("LongTermProbability", Form.Label2.Caption());
  Keys.emplace_back("ShortTermNoData", ShortTermNoData ? "1" : "0");
  Keys.emplace_back("LongTermNoData", LongTermNoData ? "1" : "0");
  Keys.emplace_back("NotCalculated", NotCalculated ? "1" : "0");
  // One replacement of the file for all keys: it holds either the old content or the new.
  TIniFile(FileName).WriteValues(SMain, Keys);
}

void ReadSignalFile(TfrmNeuralNetExtend& Form, const std::string& FileName) {
  // A file that cannot be read as text at all changes nothing.
  ReadExportLines(FileName);

  const TIniFile Ini(FileName);
  for (int i = 1; i <= 10; ++i) Form.Edit(i).SetText(Ini.ReadString(SMain, PriceKey(1, i), ""));
  Form.ShortTermAddEdit.SetText(Ini.ReadString(SMain, PriceKey(1, 11), ""));
  for (int i = 1; i <= 10; ++i) Form.Edit(10 + i).SetText(Ini.ReadString(SMain, PriceKey(2, i), ""));
  Form.LongTermAddEdit.SetText(Ini.ReadString(SMain, PriceKey(2, 11), ""));

  Form.SumSignal.assign(11, 0.0);
  for (int i = 0; i <= 10; ++i) Form.SumSignal[static_cast<std::size_t>(i)] = Ini.ReadFloat(SMain, "SumSignal" + IntToStr(i), 0);
  Form.Memo5.Clear();
  Form.SumSignal_2.assign(51, 0.0);
  for (int i = 0; i <= 50; ++i)
    Form.SumSignal_2[static_cast<std::size_t>(i)] = Ini.ReadFloat(SMain, "SumSignal_2" + IntToStr(i), 0);
  std::vector<std::string> Prices;
  for (int i = 0; i < 50; ++i) Prices.push_back(FloatToStr(Form.SumSignal_2[static_cast<std::size_t>(i)]));
  Form.Memo5.SetStrings(std::move(Prices));

  SetChoice(Form.TimeFrameComboBox, Ini.ReadInteger(SMain, "TimeFrame", 0));
  SetChoice(Form.MarketComboBox, Ini.ReadInteger(SMain, "Market", 0));
  SetChoice(Form.CurrencyComboBox, Ini.ReadInteger(SMain, "Currency", 0));
  BuySell = Ini.ReadInteger(SMain, "BuySell", 0);
  BuySell_2 = Ini.ReadInteger(SMain, "BuySell_2", 0);
  Form.StopLossShortStaticText.SetCaption(Ini.ReadString(SMain, "StopLossShort", ""));
  Form.TakeProfitShortStaticText.SetCaption(Ini.ReadString(SMain, "TakeProfitShort", ""));
  Form.PredictedPriceShortStaticText.SetCaption(Ini.ReadString(SMain, "PredictedPriceShort", ""));
  Form.StopLossLongStaticText.SetCaption(Ini.ReadString(SMain, "StopLossLong", ""));
  Form.TakeProfitLongStaticText.SetCaption(Ini.ReadString(SMain, "TakeProfitLong", ""));
  Form.PredictedPriceLongStaticText.SetCaption(Ini.ReadString(SMain, "PredictedPriceLong", ""));
  Form.Label1.SetCaption(Ini.ReadString(SMain, "ShortTermProbability", ""));
  Form.Label2.SetCaption(Ini.ReadString(SMain, "LongTermProbability", ""));
  ShortTermNoData = Ini.ReadBool(SMain, "ShortTermNoData", false);
  LongTermNoData = Ini.ReadBool(SMain, "LongTermNoData", false);
  NotCalculated = Ini.ReadBool(SMain, "NotCalculated", true);
  Form.ChartsChanged.Emit();
}

void RestoreResultDisplay(TfrmNeuralNetExtend& Form) {
  if (NotCalculated) return;
  for (TControlState* Control : {static_cast<TControlState*>(&Form.PaintBox1), static_cast<TControlState*>(&Form.Image30),
                                 static_cast<TControlState*>(&Form.Image4), static_cast<TControlState*>(&Form.Image20)})
    Control->SetVisible(!ShortTermNoData);
  for (TControlState* Control : {static_cast<TControlState*>(&Form.PaintBox2), static_cast<TControlState*>(&Form.Image31),
                                 static_cast<TControlState*>(&Form.Image5), static_cast<TControlState*>(&Form.Image21)})
    Control->SetVisible(!LongTermNoData);
  Form.SetClientSizeToBackground();
  Form.ShowSignal(BuySell, Form.Image4, Form.Image7, Form.Image20);
  Form.ShowSignal(BuySell_2, Form.Image5, Form.Image8, Form.Image21);
  Form.ChartsChanged.Emit();
}

// ---------------------------------------------------------------------------------------
// The window's Save command and its close question

void TfrmNeuralNetExtend::SaveButtonClick() {
  if (Calculating()) return;
  if (AnyEmpty(*this, 1, 10) && AnyEmpty(*this, 11, 20)) {
    Services().MessageBox(SSaveRequired, SSaveCaption, TMsgDlgType::Information, TMsgDlgButtons::OK);
    return;
  }
  if (!Services().ExecuteSaveDialog(SaveDialog1)) return;
  SetCaption("Calculate - " + ExtractFileName(SaveDialog1.FileName));
  WriteSignalFile(*this, SaveDialog1.FileName);
}

bool TfrmNeuralNetExtend::FormClose() {
  if (Calculating()) return false;
  if (!NotCalculated &&
      Services().MessageBox(SSaveQuestion, SInformation, TMsgDlgType::Information, TMsgDlgButtons::YesNo) ==
          TModalResult::Yes)
    SaveButtonClick();
  return true;
}

}  // namespace qv
