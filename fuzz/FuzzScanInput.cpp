// The scan's input step: whatever an export's complete text holds, ScanInputOf gives the two
// series a window would calculate, or raises the error the Load command would show.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "calculator/SignalInputs.h"
#include "rtl/Exceptions.h"
#include "watch/Scan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace qv;
  if (Size == 0) return 0;
  // The first byte picks the kind of export; the rest is its text.
  static const char* const Names[] = {"EURUSD-M15.csv", "GOLD_H1.xml", "DAX-D1.txt", "prices.csv"};
  const std::string File = fuzz::WorkFolder() + Names[Data[0] % 4];
  const std::string Text(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  TScanSettings Settings;
  Settings.OptionsFile = fuzz::WorkFolder() + "SYS";  // never written: the stored defaults
  TScanInput In;
  try {
    In = ScanInputOf(File, Text, Settings);
  } catch (const Exception&) {
    return 0;  // refused with the system's error
  }
  if (In.Prices < SeriesFields) fuzz::Fail("a series from fewer than ten prices");
  if (In.Short.Prices.size() != SeriesFields) fuzz::Fail("a short-term series of another length");
  if (In.Long.Prices.size() < SeriesFields || In.Long.Prices.size() > LongTermLimit)
    fuzz::Fail("a long-term series of another length");
  for (const TSeriesInput* Series : {&In.Short, &In.Long}) {
    if (Series->Settings.Decimals < 1 || Series->Settings.Decimals > 5) fuzz::Fail("decimals outside 1 to 5");
    for (const double Price : Series->Prices)
      if (!IsUsablePrice(Price)) fuzz::Fail("a price beyond what a market quotes");
    if (Series->Last != In.Short.Prices.back()) fuzz::Fail("levels counted from another price");
  }
  if (In.LastPrice.find_first_of("\r\n") != std::string::npos) fuzz::Fail("a line end in the last price");
  return 0;
}
