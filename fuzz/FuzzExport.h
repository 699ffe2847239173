// Shared by the fuzz targets of the price exports: one reader of a file and the history reader
// of the backtest on the same file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "files/PriceExports.h"
#include "rtl/Classes.h"
#include "rtl/Exceptions.h"

namespace qv::fuzz {

/// Writes the fuzzer's bytes to Name and reads them with Reader: whatever the file holds, the
/// reader appends prices or raises its own error, and the whole history of a backtest holds a
/// bar for every price the Load command reads, with a high and a low for all of them or for
/// none. Returns the prices read.
template <class TReader>
TStringList ReadExport(const char* Name, const std::uint8_t* Data, std::size_t Size, TReader Reader) {
  const std::string Path = WriteInput(Name, Data, Size);
  TStringList Prices;
  bool Read = true;
  try {
    Reader(Path, Prices);
  } catch (const Exception&) {
    Read = false;  // a broken export is refused with the reader's own error
  }
  try {
    const TPriceHistory History = ReadPriceHistory(Path);
    if (!Read || History.Close.size() != static_cast<std::size_t>(Prices.Count()))
      Fail("a history of other bars than the prices");
    if (History.HasRange() && (History.High.size() != History.Close.size() || History.Low.size() != History.Close.size()))
      Fail("a range for some bars only");
  } catch (const Exception&) {
  }
  return Prices;
}

}  // namespace qv::fuzz
