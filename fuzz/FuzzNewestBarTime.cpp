// The newest bar's time of an export, read from its text as the scan and the watchlist show
// it: whatever the text holds, one line of text or nothing, and never an error.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "files/ExportFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace qv;
  const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
  for (const TExportFormat& Format : ExportFormats()) {
    const std::string Time = NewestBarTime(Format, Text);
    if (Time.find_first_of("\r\n") != std::string::npos) fuzz::Fail("a time of more than one line");
  }
  return 0;
}
