// Reading a network's whole configuration from its settings file.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "data/NeuralNetExtended.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"

namespace qv {

namespace {

// A settings file that exists but cannot be read (a folder, no permission) cannot be
// opened; a file that does not exist can: every key then gives its default.
bool CanOpen(const std::string& Name) {
  if (Name.empty()) return false;
  struct stat Info {};
  if (stat(Name.c_str(), &Info) != 0) return errno == ENOENT;
  return S_ISREG(Info.st_mode) && access(Name.c_str(), R_OK) == 0;
}

std::string Key(const char* Prefix, int Index) { return Prefix + IntToStr(Index); }

}  // namespace

void TNeuralNetExtended::SetFileName(const std::string& Value) {
  FSettings.reset();
  if (!CanOpen(Value)) throw EInOutError(FormatMessage(SFileName, Value));
  FSettings = std::make_unique<TIniFile>(Value);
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
  const TIniFile& Ini = *FSettings;
  SetAvailableFieldsCount(Ini.ReadInteger("Phase2", "AvailableFieldsCount", 1));
  for (int i = 0; i < AvailableFieldsCount(); ++i) {
    TNeuroField& F = *FFields[static_cast<std::size_t>(i)];
    F.FieldName = Ini.ReadString("Phase2", Key("FieldName_", i), "");
    F.SetFieldType(static_cast<std::uint8_t>(Ini.ReadInteger("Phase2", Key("FieldType_", i), 0) & 0xFF));
    F.SetNormType(static_cast<std::uint8_t>(Ini.ReadInteger("Phase2", Key("NormType_", i), 0) & 0xFF));
    F.Max = Ini.ReadFloat("Phase2", Key("Max_", i), 0);
    F.Min = Ini.ReadFloat("Phase2", Key("Min_", i), 0);
    F.Mid = Ini.ReadFloat("Phase2", Key("Mid_", i), 0);
    F.Disp = Ini.ReadFloat("Phase2", Key("Disp_", i), 0);
    F.Alpha = Ini.ReadFloat("Phase2", Key("Alpha_", i), 0);
    F.Ind = Ini.ReadBool("Phase2", Key("Ind_", i), false);
  }
  FFieldsFromSettings = true;
}

void TNeuralNetExtended::ReadTeachSettings() {
  const TIniFile& Ini = *FSettings;
  SetUseForTeach(Ini.ReadInteger("Phase4", "UseForTeach", 100));
  FIdentError = Ini.ReadFloat("Phase4", "IdentErr", 0.05);
  FTestAsValid = Ini.ReadBool("Phase4", "TestAsValid", false);
  SetEpoch(Ini.ReadBool("Phase4", "Epoch", false));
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
  const TIniFile& Ini = *FSettings;
  ResetNetwork();
  SetAlpha(Ini.ReadFloat("Network", "Alpha", 1));
  SetMomentum(Ini.ReadFloat("Network", "Miu", 0.9));
  SetTeachRate(Ini.ReadFloat("Network", "TeachSpeed", 0.1));
  SetEpochCount(Ini.ReadInteger("Network", "Epoch", 10000));

  const int CountLayers = Ini.ReadInteger("Network", "CountLayers", 0);
  SetAutoInit(false);
  try {
    for (int i = 0; i < CountLayers; ++i) AddLayer(Ini.ReadInteger("Network", Key("Layer_", i), 0));
  } catch (...) {
    SetAutoInit(true);
    throw;
  }
  SetAutoInit(true);
  InitNetwork();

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
