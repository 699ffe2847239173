// XML price exports: whatever the file holds, the reader appends prices or raises its own error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "files/PriceExports.h"
#include "rtl/Classes.h"
#include "rtl/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace qv;
  const std::string Path = fuzz::WriteInput("input.xml", Data, Size);
  TStringList Prices;
  try {
    ReadXmlPrices(Path, Prices);
  } catch (const Exception&) {
    // a broken export is refused with the reader's own error
  }
  // A cell text is trimmed: nothing of code 32 or less at either end.
  for (const std::string& Price : Prices.Items())
    if (!Price.empty() && (static_cast<unsigned char>(Price.front()) <= 32 || static_cast<unsigned char>(Price.back()) <= 32))
      fuzz::Fail("an untrimmed cell text");
  return 0;
}
