// CSV price exports: whatever the file holds, the reader appends prices or raises its own error.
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
  try {
    ReadCsvPrices(Path, Prices);
  } catch (const Exception&) {
    // a broken export is refused with the reader's own error
  }
  // A price of a text export is one field: never empty, never holding a separator or line end.
  for (const std::string& Price : Prices.Items())
    if (Price.empty() || Price.find_first_of("\t,\r\n") != std::string::npos) fuzz::Fail("a price that is no field");
  return 0;
}
