// Signal data files (.SAV): the reader takes any file or refuses it with its own error; what it
// takes is written and read again to the same record, and loaded into a calculator window,
// whose result display it restores.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "calculator/NeuralNetExtend.h"
#include "files/SignalFile.h"
#include "rtl/Exceptions.h"
#include "rtl/IniFiles.h"

namespace {

// Compares two records field by field: both price lists and their add values, both chart series,
// the labels, the signals, the levels and predicted prices of both terms, both probabilities and
// the three flags. The round trip below checks the written copy through this comparison.
bool SameRecord(const qv::TSignalRecord& A, const qv::TSignalRecord& B) {
  return A.ShortTermPrices == B.ShortTermPrices && A.ShortTermAdd == B.ShortTermAdd &&
         A.LongTermPrices == B.LongTermPrices && A.LongTermAdd == B.LongTermAdd && A.SumSignal == B.SumSignal &&
         A.SumSignal_2 == B.SumSignal_2 && A.TimeFrame == B.TimeFrame && A.Market == B.Market &&
         A.Currency == B.Currency && A.BuySell == B.BuySell && A.BuySell_2 == B.BuySell_2 &&
         A.StopLossShort == B.StopLossShort && A.TakeProfitShort == B.TakeProfitShort &&
         A.PredictedPriceShort == B.PredictedPriceShort && A.StopLossLong == B.StopLossLong &&
         A.TakeProfitLong == B.TakeProfitLong && A.PredictedPriceLong == B.PredictedPriceLong &&
         A.ShortTermProbability == B.ShortTermProbability && A.LongTermProbability == B.LongTermProbability &&
         A.ShortTermNoData == B.ShortTermNoData && A.LongTermNoData == B.LongTermNoData &&
         A.NotCalculated == B.NotCalculated;
}

}  // namespace

// Runs once before the first input, so the setting holds for every run of this process.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qv::SetIniWritesSynced(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace qv;
  // Each input goes to the same name, so every run replaces the file the previous input left.
  const std::string Path = fuzz::WriteInput("input.SAV", Data, Size);
  TSignalRecord Record;
  try {
    // A file the reader refuses ends the run quietly. Only a file it takes goes on to the checks
    // below.
    Record = ReadSignalFile(Path);
  } catch (const Exception&) {
    return 0;  // not a text file: refused with the reader's own error
  }
  // Whatever the file held, the chart series must come back with exactly ShortTermSlots and
  // LongTermSlots values.
  if (Record.SumSignal.size() != ShortTermSlots || Record.SumSignal_2.size() != LongTermSlots)
    fuzz::Fail("chart series without all their slots");

  const std::string Copy = fuzz::WorkFolder() + "copy.SAV";
  // The copy of the previous input is removed first. The error when there is none is ignored.
  std::remove(Copy.c_str());
  WriteSignalFile(Copy, Record);
  if (!SameRecord(ReadSignalFile(Copy), Record)) fuzz::Fail("a record does not read back as it was written");

  fuzz::TFuzzServices Script;
  const TServicesGuard Guard(Script);
  TfrmNeuralNetExtend Form(nullptr, fuzz::WorkFolder() + "SYS");
  // The open dialog the Load command shows receives Path once, through the scripted services that
  // the guard puts in place for this scope.
  Script.OpenFile = Path;
  // This call is not wrapped: a file the reader took must also load, so any exception here ends
  // the run as a crash.
  Form.LoadButtonClick();
  // Fields 1 to 10 are the short-term prices and 11 to 20 the long-term ones. Each must show the
  // file's text unchanged.
  for (int i = 0; i < 10; ++i)
    if (Form.Edit(1 + i).Text() != Record.ShortTermPrices[static_cast<std::size_t>(i)] ||
        Form.Edit(11 + i).Text() != Record.LongTermPrices[static_cast<std::size_t>(i)])
      fuzz::Fail("a price field does not show the file's text");
  if (Form.NotCalculated != Record.NotCalculated || Form.Memo5.Count() > 50) fuzz::Fail("the flags or the price list went wrong");
  // The paint boxes are checked only for a calculated record: each must be visible exactly when
  // its term has data.
  if (!Record.NotCalculated &&
      (Form.PaintBox1.Visible() != !Record.ShortTermNoData || Form.PaintBox2.Visible() != !Record.LongTermNoData))
    fuzz::Fail("the result display does not follow the no-data flags");
  return 0;
}
