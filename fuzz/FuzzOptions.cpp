// The options store: any "SYS" file gives each time frame's values (its own or the defaults)
// and a number of trainings per signal within its limits; a save of one time frame then reads
// back, and changes no other time frame.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "files/Options.h"
#include "rtl/Exceptions.h"
#include "rtl/IniFiles.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qv::SetIniWritesSynced(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace qv;
  const std::string File = fuzz::WriteInput("SYS", Data, Size);
  const int Trainings = LoadTrainingsPerSignal(File);
  if (Trainings < 1 || Trainings > MaxTrainings) fuzz::Fail("trainings per signal beyond their limits");
  constexpr int First = -1, Last = 7;  // beyond both ends of the time frames too
  int StopLoss[Last - First + 1], TakeProfit[Last - First + 1], Decimals = 0;
  for (int i = First; i <= Last; ++i) {
    StopLoss[i - First] = 7;
    TakeProfit[i - First] = 9;
    LoadOptions(i, StopLoss[i - First], TakeProfit[i - First], Decimals, File);
  }
  const int Index = static_cast<int>(Size % 7);
  const int NewStopLoss = static_cast<int>(Size) - 50, NewTakeProfit = 1 + static_cast<int>(Size % 1000), NewDecimals = 1 + static_cast<int>(Size % 4);
  try {
    SaveOptions(Index, NewStopLoss, NewTakeProfit, NewDecimals, File);
  } catch (const Exception&) {
    fuzz::Fail("a save into a writable folder was refused");
  }
  for (int i = First; i <= Last; ++i) {
    int S = 7, T = 9, D = 0;
    LoadOptions(i, S, T, D, File);
    const bool Saved = i == Index;
    if (S != (Saved ? NewStopLoss : StopLoss[i - First]) || T != (Saved ? NewTakeProfit : TakeProfit[i - First]) ||
        D != NewDecimals)
      fuzz::Fail("the options read after a save are not the ones saved and kept");
  }
  if (LoadTrainingsPerSignal(File) != Trainings) fuzz::Fail("a save of a time frame changed the trainings per signal");
  return 0;
}
