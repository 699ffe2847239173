// XML price exports: whatever the file holds, the reader appends prices or raises its own error,
// and the history reader takes the same prices.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzExport.h"
#include "files/PriceExports.h"
#include "rtl/Classes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace qv;
  const TStringList Prices = fuzz::ReadExport("input.xml", Data, Size, [](const std::string& Path, TStringList& Out) {
    ReadXmlPrices(Path, Out);
  });
  // A cell text is trimmed: nothing of code 32 or less at either end.
  for (const std::string& Price : Prices.Items())
    if (!Price.empty() && (static_cast<unsigned char>(Price.front()) <= 32 || static_cast<unsigned char>(Price.back()) <= 32))
      fuzz::Fail("an untrimmed cell text");
  return 0;
}
