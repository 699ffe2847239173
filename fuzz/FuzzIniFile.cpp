// INI files: every read of keys, sections, integers and numbers from an arbitrary file, then
// a batch write whose keys must read back as written.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "rtl/Exceptions.h"
#include "rtl/IniFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace qv;
  const std::string Path = fuzz::WriteInput("input.ini", Data, Size);
  TIniFile Ini(Path);
  for (const char* Section : {"Main", "Stop Loss"}) {
    (void)Ini.SectionExists(Section);
    for (const char* Ident : {"Val_1_01", "SumSignal0", "BuySell"}) {
      if (Ini.ReadString(Section, Ident, "").size() > 2047) fuzz::Fail("a value longer than 2047 characters");
      (void)Ini.ReadInteger(Section, Ident, -1);
      (void)Ini.ReadBool(Section, Ident, false);
      (void)Ini.ReadFloat(Section, Ident, -1.0);
      (void)Ini.ValueExists(Section, Ident);
    }
  }
  try {
    Ini.WriteValues("Main", {{"Val_1_01", "1.0851"}, {"SumSignal0", "2.5"}, {"Val_1_01", "1.0852"}});
    if (Ini.ReadString("Main", "Val_1_01", "") != "1.0852" || Ini.ReadFloat("Main", "SumSignal0", 0) != 2.5)
      fuzz::Fail("a written key does not read back");
  } catch (const Exception&) {
    // a refused write is reported with the file's own error
  }
  return 0;
}
