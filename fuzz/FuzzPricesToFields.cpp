// The Load command from an export to the price fields: the first byte of the input chooses the
// kind of export (CSV, XML, TXT) and the window's decimals before the Load, the rest is the file.
// Either the command stops with the system's own error, or the ten newest prices stand in the
// short-term fields as numbers with the decimals the window shows after the Load (the loaded
// instrument's own), rounded from the loaded prices, and the long-term fields hold the same texts.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "calculator/NeuralNetExtend.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace qv;
  if (Size == 0) return 0;
  const char* const Kinds[] = {"input.csv", "input.xml", "input.txt"};
  const int DecimalsBefore = 1 + (Data[0] / 3) % 4;
  const std::string Path = fuzz::WriteInput(Kinds[Data[0] % 3], Data + 1, Size - 1);

  fuzz::TFuzzServices Script;
  const TServicesGuard Guard(Script);
  TfrmNeuralNetExtend Form(nullptr, fuzz::WorkFolder() + "SYS");
  Form.DecimalComboBox.SetItemIndex(DecimalsBefore - 1);
  Script.OpenFile = Path;
  try {
    Form.LoadButtonClick();
  } catch (const Exception&) {
    return 0;  // a broken export or price, in the system's words
  }
  const int Decimals = Form.DecimalComboBox.ItemIndex() + 1;
  if (Decimals < 1 || Decimals > static_cast<int>(Form.DecimalComboBox.Items().size())) fuzz::Fail("decimals outside the window's choices");
  const int n = Form.Memo5.Count();
  if (n < 10) fuzz::Fail("ten fields filled from fewer than ten prices");
  for (int k = 1; k <= 10; ++k) {
    const std::string& Text = Form.Edit(k).Text();
    double Shown = 0;
    if (!TryStrToFloat(Text, Shown)) fuzz::Fail("a field that is no number");
    const std::size_t Point = Text.find('.');
    if (Point == std::string::npos || Text.size() - Point - 1 != static_cast<std::size_t>(Decimals))
      fuzz::Fail("a field without the window's decimals");
    const double Price = StrToFloat(Form.Memo5[n - 10 + k - 1]);
    if (std::fabs(Shown - Price) > 0.5 * std::pow(10.0, -Decimals) * (1 + 1e-9) + std::fabs(Price) * 1e-15)
      fuzz::Fail("a field that is not its price rounded");
    if (Form.Edit(10 + k).Text() != Text) fuzz::Fail("a long-term field that is no copy");
  }
  return 0;
}
