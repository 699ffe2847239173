// Learning file lines: the header's items and names, and every data row read into numbers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "FuzzInput.h"
#include "data/PumpData.h"
#include "rtl/Classes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace qv;
  const auto Lines = SplitLines(std::string_view(reinterpret_cast<const char*>(Data), Size));
  TNeuroFields Fields;
  for (int i = 0; i < 5; ++i) Fields.push_back(std::make_unique<TNeuroField>());
  TVectorFloat Row(5, -1.0);
  bool Header = true;
  for (const std::string& Line : Lines) {
    const auto Items = TNeuroDataSource::SplitItems(Line);
    if (Items.empty()) fuzz::Fail("a line has at least one item");
    if (TNeuroDataSource::CountFields(Line) != static_cast<int>(Items.size())) fuzz::Fail("count differs from the items");
    if (Header) {
      TNeuroDataSource::ReadFieldNames(Line, Fields);
      for (const auto& Field : Fields)
        for (const char c : Field->FieldName)
          if (!TNeuroDataSource::IsNameChar(c)) fuzz::Fail("a name kept a character that is no letter or digit");
      Header = false;
      continue;
    }
    try {
      TNeuroDataSource::ReadRow(Line, Row);
    } catch (const Exception&) {
      // a row that is not numbers is refused with the reader's own error
    }
  }
  return 0;
}
