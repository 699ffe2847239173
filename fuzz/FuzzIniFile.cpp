// INI files: every read of keys, sections, integers and numbers from an arbitrary file, then
// a batch write whose keys must read back as written while every other key reads as before,
// and which leaves the same bytes as the single writes of its keys one after the other. The
// batch also writes a key made of the input's first line. Writes are not synced to the disk
// here, so that the fuzzer is not held to the disk's pace.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzInput.h"
#include "rtl/Exceptions.h"
#include "rtl/IniFiles.h"

namespace {

std::string_view TrimView(std::string_view Text) {
  while (!Text.empty() && static_cast<unsigned char>(Text.front()) <= 32) Text.remove_prefix(1);
  while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= 32) Text.remove_suffix(1);
  return Text;
}

bool SameText(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(A[i])) != std::tolower(static_cast<unsigned char>(B[i]))) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qv::SetIniWritesSynced(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace qv;
  const std::string Path = fuzz::WriteInput("input.ini", Data, Size);
  TIniFile Ini(Path);
  const char* const Sections[] = {"Main", "Stop Loss", "main "};
  const char* const Idents[] = {"Val_1_01", "SumSignal0", "BuySell", " 0", ""};
  // The store's reads take the file as a snapshot does; one snapshot serves the other look-ups.
  const char* const Missing = "\x01";  // no value: a value never starts with a control character
  int Error = 0;
  const TIniSnapshot Old = TIniSnapshot::Read(Path, Error);
  if (Ini.ReadString("Main", "BuySell", Missing) != Old.ReadString("Main", "BuySell", Missing))
    fuzz::Fail("the store and a snapshot read the file differently");
  std::string Before[3][5];
  for (int s = 0; s < 3; ++s) {
    (void)Old.SectionExists(Sections[s]);
    for (int k = 0; k < 5; ++k) {
      Before[s][k] = Old.ReadString(Sections[s], Idents[k], Missing);
      if (Before[s][k].size() > 2047) fuzz::Fail("a value longer than 2047 characters");
      if ((Before[s][k] != Missing) != Old.ValueExists(Sections[s], Idents[k])) fuzz::Fail("a value that exists only half");
      (void)Old.ReadInteger(Sections[s], Idents[k], -1);
      (void)Old.ReadBool(Sections[s], Idents[k], false);
      (void)Old.ReadFloat(Sections[s], Idents[k], -1.0);
    }
  }
  const std::string_view Input(reinterpret_cast<const char*>(Data), Size);
  const std::string Odd(Input.substr(0, std::min<std::size_t>(Input.find_first_of("\r\n"), 24)));
  const std::vector<std::pair<std::string, std::string>> Batch = {
      {"Val_1_01", "1.0851"}, {"SumSignal0", "2.5"}, {Odd, "odd"}, {"Val_1_01", "1.0852"}};
  const std::string Single = fuzz::WriteInput("single.ini", Data, Size);
  try {
    Ini.WriteValues("Main", Batch);
  } catch (const Exception&) {
    return 0;  // a refused write is reported with the file's own error
  }
  TIniFile One(Single);
  for (const auto& [Key, Value] : Batch) One.WriteString("Main", Key, Value);
  std::string Batched, OneByOne;
  TryReadFileBytes(Path, Batched);
  TryReadFileBytes(Single, OneByOne);
  if (Batched != OneByOne) fuzz::Fail("a batch write differs from its single writes");

  // The odd key may be any text: a line "[...=odd" is a section header, one with "=" in the key
  // stands for the key before the "=". Keys it stands for were written; others must not change.
  const std::string_view Trimmed = TrimView(Odd);
  if (!Trimmed.empty() && Trimmed.front() == '[') return 0;
  const std::string_view OddKey = TrimView(Trimmed.substr(0, Trimmed.find('=')));
  const auto WrittenAsOdd = [&OddKey](std::string_view Key) { return SameText(TrimView(Key), OddKey); };
  const TIniSnapshot New = TIniSnapshot::Read(Path, Error);
  if ((!WrittenAsOdd("Val_1_01") && New.ReadString("Main", "Val_1_01", "") != "1.0852") ||
      (!WrittenAsOdd("SumSignal0") && New.ReadFloat("Main", "SumSignal0", 0) != 2.5))
    fuzz::Fail("a written key does not read back");
  for (int s = 0; s < 3; ++s)
    for (int k = 0; k < 5; ++k) {
      const bool Written = s != 1 && (k == 0 || k == 1 || WrittenAsOdd(Idents[k]));  // "main " is "Main"
      if (!Written && New.ReadString(Sections[s], Idents[k], Missing) != Before[s][k])
        fuzz::Fail("a write changed another key");
    }
  return 0;
}
