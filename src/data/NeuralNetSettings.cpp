// Reading a network's whole configuration from its settings file.
#include <algorithm>
#include <cerrno>

#include "data/NeuralNetExtended.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"

namespace qv {

namespace {

// Counts a settings file may ask for. They lie far beyond any network this engine teaches in
// reasonable time, and keep a file of a few bytes from asking for gigabytes.
constexpr int MaxFields = 10000;
constexpr int MaxLayers = 1000;
constexpr int MaxNeurons = 10000;        // in one layer
constexpr long long MaxWeights = 1000000;  // in the whole network, biases included

// For example, Key("Layer_", 2) gives "Layer_2".
std::string Key(const char* Prefix, int Index) { return Prefix + IntToStr(Index); }

}  // namespace

// The old snapshot is dropped first, so a failed read leaves no settings while FFileName keeps the
// previous name. The readers run in order and LoadLearningData runs last. If a step throws, the
// steps before it stay applied.
void TNeuralNetExtended::SetFileName(const std::string& Value) {
  FSettings.reset();
  // A file that does not exist can be opened: every key then gives its default. One that
  // exists but cannot be read (a folder, a pipe, a device, no permission) cannot.
  int Error = 0;
  TIniSnapshot Settings;
  if (!Value.empty()) Settings = TIniSnapshot::Read(Value, Error);
  // An empty name is refused without reading. A file that does not exist gives defaults: one
  // field, UseForTeach 100 and no layers.
  if (Value.empty() || (Error != 0 && Error != ENOENT)) throw EInOutError(FormatMessage(SFileName, Value));
  FSettings = std::make_unique<TIniSnapshot>(std::move(Settings));
  FFileName = Value;
  FDataSource = std::make_unique<TNeuroDataSource>();
  ReadSampleSettings();
  ReadFieldSettings();
  ReadTeachSettings();
  ReadNetworkSettings();
  LoadLearningData();
}

void TNeuralNetExtended::ReadSampleSettings() {
  FSourceFileName = FSettings->ReadString("Phase1", "LearnSampleFileName", "");
  FDataSource->SampleFileName = FSourceFileName;
}

void TNeuralNetExtended::ReadFieldSettings() {
  const TIniSnapshot& Ini = *FSettings;
  // Only the upper bound is checked here. A negative count gives no fields.
  const int Count = Ini.ReadInteger("Phase2", "AvailableFieldsCount", 1);
  if (Count > MaxFields) throw ERangeError(FormatMessage(SFieldIndex, Count));
  SetAvailableFieldsCount(Count);
  for (int i = 0; i < AvailableFieldsCount(); ++i) {
    TNeuroField& F = *FFields[static_cast<std::size_t>(i)];
    F.FieldName = Ini.ReadString("Phase2", Key("FieldName_", i), "");
    // Only the low byte is kept, so 257 becomes 1 (Output). A kind above 2 then raises in
    // SetFieldType.
    F.SetFieldType(static_cast<std::uint8_t>(Ini.ReadInteger("Phase2", Key("FieldType_", i), 0) & 0xFF));
    F.SetNormType(static_cast<std::uint8_t>(Ini.ReadInteger("Phase2", Key("NormType_", i), 0) & 0xFF));
    F.Max = Ini.ReadFloat("Phase2", Key("Max_", i), 0);
    F.Min = Ini.ReadFloat("Phase2", Key("Min_", i), 0);
    F.Mid = Ini.ReadFloat("Phase2", Key("Mid_", i), 0);
    F.Disp = Ini.ReadFloat("Phase2", Key("Disp_", i), 0);
    F.Alpha = Ini.ReadFloat("Phase2", Key("Alpha_", i), 0);
    F.Ind = Ini.ReadBool("Phase2", Key("Ind_", i), false);
  }
  // From now on LoadLearningLines asks before replacing these fields.
  FFieldsFromSettings = true;
}

void TNeuralNetExtended::ReadTeachSettings() {
  const TIniSnapshot& Ini = *FSettings;
  // The setter turns any value outside 1..100 into 100. TestIdentC below is stored unchecked.
  SetUseForTeach(Ini.ReadInteger("Phase4", "UseForTeach", 100));
  FIdentError = Ini.ReadFloat("Phase4", "IdentErr", 0.05);
  FTestAsValid = Ini.ReadBool("Phase4", "TestAsValid", false);
  SetEpoch(Ini.ReadBool("Phase4", "Epoch", false));
  // ReadNetworkSettings runs later and sets the epoch count again from Network/Epoch, whose
  // default is also 10000.
  SetEpochCount(Ini.ReadInteger("Phase4", "EpochC", 10000));
  FMaxTeachError = Ini.ReadBool("Phase4", "MaxTeachErr", false);
  FMaxTeachErrorValue = Ini.ReadFloat("Phase4", "MaxTeachErrV", 0.05);
  FMidTeachError = Ini.ReadBool("Phase4", "MidTeachErr", false);
  FMidTeachErrorValue = Ini.ReadFloat("Phase4", "MidTeachErrV", 0.05);
  FTeachIdent = Ini.ReadBool("Phase4", "TeachIdent", false);
  SetTeachIdentCount(Ini.ReadInteger("Phase4", "TeachIdentC", 100));
  FMaxTestError = Ini.ReadBool("Phase4", "MaxTestErr", false);
  FMaxTestErrorValue = Ini.ReadFloat("Phase4", "MaxTestErrV", 0.05);
  FMidTestError = Ini.ReadBool("Phase4", "MidTestErr", false);
  FMidTestErrorValue = Ini.ReadFloat("Phase4", "MidTestErrV", 0.05);
  FTestIdent = Ini.ReadBool("Phase4", "TestIdent", false);
  FTestIdentCount = Ini.ReadInteger("Phase4", "TestIdentC", 100);
}

void TNeuralNetExtended::ReadNetworkSettings() {
  const TIniSnapshot& Ini = *FSettings;
  ResetNetwork();
  SetAlpha(Ini.ReadFloat("Network", "Alpha", 1));
  SetMomentum(Ini.ReadFloat("Network", "Miu", 0.9));
  SetTeachRate(Ini.ReadFloat("Network", "TeachSpeed", 0.1));
  SetEpochCount(Ini.ReadInteger("Network", "Epoch", 10000));

  // Every count is looked at before the first layer is made.
  const int CountLayers = Ini.ReadInteger("Network", "CountLayers", 0);
  // A negative count gives no iterations and so no layers.
  if (CountLayers > MaxLayers) throw ERangeError(FormatMessage(SLayerIndex, CountLayers));
  TVectorInt Sizes;
  long long Weights = 0;
  for (int i = 0; i < CountLayers; ++i) {
    const int Size = Ini.ReadInteger("Network", Key("Layer_", i), 0);
    // Each neuron weights every neuron of the previous layer plus a bias. Layers 4, 3, 2 give 3×5
    // + 2×4 = 23. A negative previous size counts as 0.
    if (i > 0 && Size > 0) Weights += static_cast<long long>(Size) * (std::max(Sizes.back(), 0) + 1);
    // Checked after each layer is read, so a refused count throws before any layer is added.
    if (Size > MaxNeurons || Weights > MaxWeights)
      throw ENeuronCountError(FormatMessage(SLayerDescription, IntToStr(Size)));
    Sizes.push_back(Size);
  }
  // AutoInit is off while layers are added and is restored even when AddLayer throws. InitNetwork
  // then runs once.
  SetAutoInit(false);
  try {
    for (const int Size : Sizes) AddLayer(Size);
  } catch (...) {
    SetAutoInit(true);
    throw;
  }
  SetAutoInit(true);
  InitNetwork();

  // The weights are read after InitNetwork, so the file's values replace the initial ones, and a
  // missing key gives 0. In W_a_k_j, k is a neuron of layer a and j a neuron of layer a+1. The WT
  // bias is stored after the Inputs weights, at index Inputs.
  for (int a = 0; a + 1 < LayerCount(); ++a) {
    const int Inputs = Layer(a).NeuronCount();
    TLayerBP& Next = LayerBP(a + 1);
    for (int j = 0; j < Next.NeuronCount(); ++j) {
      TNeuronBP& N = Next.NeuronBP(j);
      for (int k = 0; k < Inputs; ++k)
        N.SetWeight(k, Ini.ReadFloat("Network", "W_" + IntToStr(a) + "_" + IntToStr(k) + "_" + IntToStr(j), 0));
      N.SetWeight(Inputs, Ini.ReadFloat("Network", "WT_" + IntToStr(a) + "_" + IntToStr(j), 0));
    }
  }
}

}  // namespace qv
