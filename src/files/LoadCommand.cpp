// The window's Load command: the price-source choice and the import of a price file.
#include "calculator/NeuralNetExtend.h"
#include "files/PriceExports.h"
#include "files/SignalFile.h"

namespace qv {

namespace {
const char* const SUnsupported = "Unsupported file format!";
const char* const SInformation = "Information";
}  // namespace

void TfrmNeuralNetExtend::LoadButtonClick() {
  if (Calculating()) return;
  if (ComboBox1.ItemIndex() != 0)
    ComboBox1PropertiesChange();
  else
    ComboBox1.SetItemIndex(1);  // the change runs ComboBox1PropertiesChange
}

void TfrmNeuralNetExtend::ComboBox1PropertiesChange() {
  const bool Manual = ComboBox1.ItemIndex() == 0;
  for (int i = 11; i <= 20; ++i) Edit(i).SetEnabled(Manual);
  LongTermAddEdit.SetEnabled(Manual);
  if (ComboBox1.ItemIndex() == 1) LoadPriceFile();
}

void TfrmNeuralNetExtend::LoadPriceFile() {
  if (Calculating()) return;
  SetCaption("Calculate");
  if (!Services().ExecuteOpenDialog(OpenDialog1)) {
    ComboBox1.SetItemIndex(0);  // back to "Manual", which enables the long-term fields
    return;
  }
  const std::string FileName = OpenDialog1.FileName;
  SetCaption(Caption() + " - " + ExtractFileName(FileName));
  Memo5.Clear();
  const std::string Extension = UpperCase(ExtractFileExt(FileName));
  if (Extension == ".CSV") {
    ReadCsvPrices(FileName, Memo5);
  } else if (Extension == ".XML") {
    ReadXmlPrices(FileName, Memo5);
  } else if (Extension == ".TXT") {
    ReadTxtPrices(FileName, Memo5);
  } else if (Extension == ".SAV") {
    ReadSignalFile(*this, FileName);
    RestoreResultDisplay(*this);
    return;
  } else {
    Services().MessageBox(SUnsupported, SInformation, TMsgDlgType::Information, TMsgDlgButtons::OK);
    return;
  }
  // The ten newest prices go to the short-term fields, written with the window's decimals;
  // a line that does not exist reads as an empty text.
  const int n = Memo5.Count();
  for (int k = 1; k <= 10; ++k) {
    const int Line = n - 10 + k - 1;
    const std::string Text = Line >= 0 && Line < n ? Memo5[Line] : std::string();
    Edit(k).SetText(FormatFixed(StrToFloat(Text), 4, Decimals));
  }
  for (int i = 1; i <= 10; ++i) Edit(10 + i).SetText(Edit(i).Text());
}

}  // namespace qv
