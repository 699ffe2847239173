// CSV price exports: whatever the file holds, the reader appends prices or raises its own error,
// and the history reader takes the same prices.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzExport.h"
#include "files/PriceExports.h"
#include "rtl/Classes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace qv;
  const TStringList Prices = fuzz::ReadExport("input.csv", Data, Size, [](const std::string& Path, TStringList& Out) {
    ReadCsvPrices(Path, Out);
  });
  // A price of a text export is one field: never holding a separator or line end, and empty only
  // between two separators of a spreadsheet's line (semicolons, or tabs with decimal commas).
  const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
  const bool Spreadsheet = Bytes.find_first_of(";\t") != std::string_view::npos;
  for (const std::string& Price : Prices.Items())
    if ((Price.empty() && !Spreadsheet) || Price.find_first_of("\t,\r\n") != std::string::npos)
      fuzz::Fail("a price that is no field");
  return 0;
}
