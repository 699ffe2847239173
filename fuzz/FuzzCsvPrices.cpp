// CSV price exports: whatever the file holds, the reader appends prices or raises its own error,
// and the history reader takes the same prices.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "files/PriceExports.h"
#include "rtl/Classes.h"
#include "rtl/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace qv;
  const std::string Path = fuzz::WriteInput("input.csv", Data, Size);
  TStringList Prices;
  bool Read = true;
  try {
    ReadCsvPrices(Path, Prices);
  } catch (const Exception&) {
    Read = false;  // a broken export is refused with the reader's own error
  }
  // The whole history of a backtest holds a bar for every price the Load command reads, with
  // a high and a low for all of them or for none.
  try {
    const TPriceHistory History = ReadPriceHistory(Path);
    if (!Read || History.Close.size() != static_cast<std::size_t>(Prices.Count()))
      fuzz::Fail("a history of other bars than the prices");
    if (History.HasRange() && (History.High.size() != History.Close.size() || History.Low.size() != History.Close.size()))
      fuzz::Fail("a range for some bars only");
  } catch (const Exception&) {
  }
  // A price of a text export is one field: never empty, never holding a separator or line end.
  for (const std::string& Price : Prices.Items())
    if (Price.empty() || Price.find_first_of("\t,\r\n") != std::string::npos) fuzz::Fail("a price that is no field");
  return 0;
}
