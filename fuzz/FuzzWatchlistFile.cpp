// The watchlist's file, which a user may edit by hand: whatever it holds, it reads as a list of
// files (lines that mean nothing skipped), and that list written and read again is the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "rtl/Exceptions.h"
#include "watch/Watchlist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace qv;
  const std::string Path = fuzz::WriteFile("Watchlist", std::string_view(reinterpret_cast<const char*>(Data), Size));
  TWatchlist List;
  try {
    List.Load(Path);
  } catch (const Exception&) {
    return 0;  // a file that is no text is refused with the readers' error
  }
  const std::string Again = fuzz::WorkFolder() + "Watchlist-again";
  List.Save(Again);
  TWatchlist Read;
  Read.Load(Again);
  if (Read.Rows().size() != List.Rows().size() || Read.Notify != List.Notify) fuzz::Fail("the list changed when written");
  for (std::size_t i = 0; i < List.Rows().size(); ++i)
    if (Read.Rows()[i].File != List.Rows()[i].File || Read.Rows()[i].Instrument != List.Rows()[i].Instrument)
      fuzz::Fail("a row changed when written");
  return 0;
}
