// Network settings files: the input is a settings file, optionally followed by a line "====="
// and the learning file it may name as "learn.txt". Whatever they hold, the network takes its
// configuration or stops with the engine's own errors, and never holds more than the counts a
// settings file may ask for. Files are only looked for in the fuzzer's own folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "data/NeuralNetExtended.h"
#include "rtl/Exceptions.h"
#include "rtl/IniFiles.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (::chdir(qv::fuzz::WorkFolder().c_str()) != 0) qv::fuzz::Fail("cannot enter the fuzz folder");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace qv;
  const std::string_view Input(reinterpret_cast<const char*>(Data), Size);
  constexpr std::string_view Separator = "\n=====\n";
  const std::size_t Split = Input.find(Separator);
  const std::string_view Settings = Input.substr(0, Split);
  const std::string_view Learning = Split == std::string_view::npos ? std::string_view() : Input.substr(Split + Separator.size());
  // Names with a folder could lead anywhere on this machine.
  if (TIniSnapshot(std::string(Settings)).ReadString("Phase1", "LearnSampleFileName", "").find('/') != std::string::npos)
    return 0;
  fuzz::WriteFile("learn.txt", Learning);
  const std::string Path = fuzz::WriteFile("net.ini", Settings);

  fuzz::TFuzzServices Script;
  Script.Answer = Size % 2 == 0 ? TModalResult::Yes : TModalResult::No;  // to the field-count question
  const TServicesGuard Guard(Script);
  TNeuralNetExtended Net(nullptr);
  try {
    Net.SetFileName(Path);
  } catch (const Exception&) {
    // refused with the engine's or the platform's own error
  }
  if (Net.LayerCount() > 1000 || Net.AvailableFieldsCount() > 10000) fuzz::Fail("more layers or fields than a file may ask for");
  long long Weights = 0;
  for (int a = 1; a < Net.LayerCount(); ++a)
    for (int j = 0; j < Net.Layer(a).NeuronCount(); ++j) {
      if (Net.LayerBP(a).NeuronBP(j).Weights.size() != static_cast<std::size_t>(Net.Layer(a - 1).NeuronCount()) + 1)
        fuzz::Fail("a neuron without one weight per neuron before it and its bias");
      Weights += static_cast<long long>(Net.LayerBP(a).NeuronBP(j).Weights.size());
    }
  if (Weights > 1000000) fuzz::Fail("more weights than a file may ask for");
  return 0;
}
