/*
 * Loads a learning file's lines into one column per field, splits the rows into teach and test
 * parts by the UseForTeach percentage, normalises each field, and copies the Input and Output
 * fields into the base network's pattern matrices. PreparePatterns is the only place that fills
 * InputFieldMap and OutputFieldMap. ComputeForData and OutputValue need those maps to convert
 * between data units and the neuron scale, and they raise SNotTaught until the maps are filled.
 * DoBeforeTeach and DoEpochPassed add checks and stop criteria to the base teaching loop. The
 * order is: fields loaded, PreparePatterns, Teach, then predictions.
 */
#include "data/NeuralNetExtended.h"

#include <cmath>

#include "rtl/AppServices.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"
#include "rtl/TextFiles.h"

namespace qv {

namespace {
// Question asked by LoadLearningLines when the header's column count differs from the settings.
// The new count is appended after SSetFieldCount.
constexpr const char* SFieldCountMismatch = "Количество полей в файле данных не соответствует значению AvailableFieldsCount";
constexpr const char* SSetFieldCount = "Установить новое значение AvailableFieldsCount = ";
constexpr const char* SConfirmCaption = "Confirm";

// The integer nearest to X, a half going to the even neighbour.
int RoundHalfEven(double X) { return static_cast<int>(std::nearbyint(X)); }
}  // namespace

// SetDefaults runs here, so a new network already holds the same settings as one reset later.
TNeuralNetExtended::TNeuralNetExtended(TComponent* AOwner) : TNeuralNetBP(AOwner) { SetDefaults(); }

TNeuralNetExtended::~TNeuralNetExtended() = default;

// Every stop criterion is turned off, Epoch included, so DoBeforeTeach raises EBPStopCondition
// until one is turned on. The fields are left untouched.
void TNeuralNetExtended::SetDefaults() {
  SetEpoch(false);
  FFieldsFromSettings = false;
  FIdentError = 0.05;
  FMaxTeachError = FMaxTestError = FMidTeachError = FMidTestError = false;
  FMaxTeachErrorValue = FMaxTestErrorValue = FMidTeachErrorValue = FMidTestErrorValue = 0.05;
  FOptions.clear();
  FTestAsValid = false;
  FTeachIdent = FTestIdent = false;
  FTeachIdentCount = 100;
  FTestIdentCount = 100;
  FUseForTeach = 100;
}

// Any value outside 1..100 becomes 100, so 0 and 150 both store 100. SetTestIdentCount stores any
// value as given.
void TNeuralNetExtended::SetTeachIdentCount(int Value) { FTeachIdentCount = (Value >= 1 && Value <= 100) ? Value : 100; }

// Percentage of rows used for teaching. 100 leaves no test rows.
void TNeuralNetExtended::SetUseForTeach(int Value) { FUseForTeach = (Value >= 1 && Value <= 100) ? Value : 100; }

// ---------------------------------------------------------------------------------------
// Fields

TNeuroField& TNeuralNetExtended::Fields(int Index) const {
  // Every SetAvailableFieldsCount call replaces every field, so a reference returned earlier must
  // not be kept past one.
  if (Index < 0 || Index >= AvailableFieldsCount()) throw ERangeError(FormatMessage(SFieldIndex, Index));
  return *FFields[static_cast<std::size_t>(Index)];
}

void TNeuralNetExtended::SetAvailableFieldsCount(int Count) {
  // A negative count gives no fields. Each new field is a default Input field with Linear
  // normalisation, so names, kinds and scales from before are lost.
  TNeuroFields Fresh(static_cast<std::size_t>(Count < 0 ? 0 : Count));
  for (auto& F : Fresh) F = std::make_unique<TNeuroField>();
  FFields = std::move(Fresh);
}

int TNeuralNetExtended::InputFieldCount() const {
  int Count = 0;
  // Ignored fields count in neither total, so the input and output counts together may fall short
  // of AvailableFieldsCount.
  for (const auto& F : FFields) Count += F->FieldType() == FieldKind::Input;
  return Count;
}

int TNeuralNetExtended::OutputFieldCount() const {
  int Count = 0;
  for (const auto& F : FFields) Count += F->FieldType() == FieldKind::Output;
  return Count;
}

int TNeuralNetExtended::InputFieldIndex(int Neuron) const {
  // The map is empty until PreparePatterns runs, so before then every neuron index raises.
  if (Neuron < 0 || Neuron >= static_cast<int>(InputFieldMap.size())) throw ERangeError(FormatMessage(SNeuronIndex, Neuron));
  return InputFieldMap[static_cast<std::size_t>(Neuron)];
}

int TNeuralNetExtended::OutputFieldIndex(int Neuron) const {
  if (Neuron < 0 || Neuron >= static_cast<int>(OutputFieldMap.size())) throw ERangeError(FormatMessage(SNeuronIndex, Neuron));
  return OutputFieldMap[static_cast<std::size_t>(Neuron)];
}

// ---------------------------------------------------------------------------------------
// Learning

int TNeuralNetExtended::TeachRowCount(int Rows) const {
  // Rounding is half-to-even. For example, 7 rows at 50% give 3.5, which rounds to 4, and 5 rows
  // at 50% give 2.5, which rounds to 2, leaving 3 test rows.
  return RoundHalfEven(static_cast<double>(Rows) * FUseForTeach / 100.0);
}

void TNeuralNetExtended::LoadLearningData() { LoadLearningLines(ReadTextLines(FSourceFileName)); }

void TNeuralNetExtended::LoadLearningLines(const std::vector<std::string>& Lines) {
  // The first line is the header. With no lines at all, the empty header still splits into one
  // item, so Columns is 1.
  const std::string Header = Lines.empty() ? std::string() : Lines.front();
  const int Columns = TNeuroDataSource::CountFields(Header);
  // For fields read from settings, answering No keeps their kinds and scales. Row items beyond the
  // fields are then ignored by ReadRow.
  if (FFieldsFromSettings) {
    if (Columns != AvailableFieldsCount()) {
      const std::string Question = std::string(SFieldCountMismatch) + '\r' + SSetFieldCount + IntToStr(Columns);
      if (Services().MessageBox(Question, SConfirmCaption, TMsgDlgType::Confirmation, TMsgDlgButtons::YesNo) ==
          TModalResult::Yes)
        SetAvailableFieldsCount(Columns);
    }
  } else {
    SetAvailableFieldsCount(Columns);
  }
  // Names come from the header even for fields read from settings, replacing the names stored
  // there.
  TNeuroDataSource::ReadFieldNames(Header, FFields);
  TVectorFloat Row(static_cast<std::size_t>(AvailableFieldsCount()), 0.0);

  // Every line after the header counts as one row.
  const int Rows = Lines.empty() ? 0 : static_cast<int>(Lines.size()) - 1;
  // At 100% only the teach count is set here. PreparePatterns repeats the split and also sets the
  // test count to 0.
  if (FUseForTeach == 100) {
    SetPatternCount(Rows);
  } else {
    SetPatternCount(TeachRowCount(Rows));
    SetTestPatternCount(Rows - PatternCount());
  }
  // If ReadRow throws partway, the rows read so far keep their numbers and the later rows stay
  // 0.0.
  for (auto& F : FFields) F->SetValueCount(Rows);
  for (int r = 0; r < Rows; ++r) {
    TNeuroDataSource::ReadRow(Lines[static_cast<std::size_t>(r) + 1], Row);
    for (std::size_t k = 0; k < FFields.size(); ++k) FFields[k]->Values[static_cast<std::size_t>(r)] = Row[k];
  }
}

// Max and Min are recomputed from the data first, replacing any values read from settings. An
// empty field raises SNoValues, and a Linear field whose values are all equal raises EZeroDivide.
void TNeuralNetExtended::NormalizeFields() {
  for (auto& F : FFields) {
    F->ComputeMaxMin();
    F->Normalize();
  }
}

void TNeuralNetExtended::CheckFieldCounts() const {
  if (InputNeuronCount() != InputFieldCount()) throw ENeuronNotEqualFieldError(SInputFieldCount);
  if (OutputNeuronCount() != OutputFieldCount()) throw ENeuronNotEqualFieldError(SOutputFieldCount);
}

void TNeuralNetExtended::TeachFromSample() {
  PreparePatterns();
  Teach();
}

void TNeuralNetExtended::PreparePatterns() {
  // The row count is taken from the first field. LoadLearningLines sizes every field to the same
  // count.
  if (FFields.empty()) throw Exception(SNoFields);
  const int Rows = FFields.front()->ValueCount();
  if (FUseForTeach == 100) {
    SetPatternCount(Rows);
    SetTestPatternCount(0);
  } else {
    SetPatternCount(TeachRowCount(Rows));
    SetTestPatternCount(Rows - PatternCount());
  }
  // Normalize converts Values in place, so a second run would convert the values again. It runs
  // only while TeachStopped is false.
  if (!TeachStopped) NormalizeFields();
  // The maps are sized before CheckFieldCounts, so a count mismatch throws after the fields are
  // already normalised.
  OutputFieldMap.assign(static_cast<std::size_t>(OutputFieldCount()), 0);
  InputFieldMap.assign(static_cast<std::size_t>(InputFieldCount()), 0);
  CheckFieldCounts();

  // Each field of Kind fills the next column. Rows from 0 up to PatternCount go to Teach and the
  // following TestPatternCount rows go to Test. With fields Input, Output, Input, InputFieldMap
  // becomes {0, 2} and OutputFieldMap becomes {1}.
  const auto Fill = [this](std::uint8_t Kind, TMatrixFloat& Teach, TMatrixFloat& Test, TVectorInt& Map) {
    std::size_t Column = 0;
    for (std::size_t f = 0; f < FFields.size(); ++f) {
      const TNeuroField& F = *FFields[f];
      if (F.FieldType() != Kind) continue;
      const int Values = F.ValueCount();
      for (int p = 0; p < PatternCount() && p < Values; ++p) Teach[static_cast<std::size_t>(p)][Column] = F.Values[static_cast<std::size_t>(p)];
      for (int r = PatternCount(); r < Values && r - PatternCount() < TestPatternCount(); ++r)
        Test[static_cast<std::size_t>(r - PatternCount())][Column] = F.Values[static_cast<std::size_t>(r)];
      Map[Column] = static_cast<std::int32_t>(f);
      ++Column;
    }
  };
  Fill(FieldKind::Input, InputPatterns, TestInputPatterns, InputFieldMap);
  Fill(FieldKind::Output, OutputPatterns, TestOutputPatterns, OutputFieldMap);
  // Hands IdentError to the base network as its identification threshold.
  IdentThreshold = FIdentError;
}

void TNeuralNetExtended::DoBeforeTeach() {
  CheckFieldCounts();
  if (InputNeuronCount() < 0) throw EInOutDimensionError(SInputNeuronCount);
  if (OutputNeuronCount() < 0) throw EInOutDimensionError(SOutputNeuronCount);
  // Only the four error flags and Epoch count as stop conditions. TeachIdent or TestIdent alone is
  // refused.
  if (!FMaxTeachError && !FMaxTestError && !FMidTeachError && !FMidTestError && !Epoch())
    throw EBPStopCondition(SNoStopCondition);
  TNeuralNetBP::DoBeforeTeach();
}

void TNeuralNetExtended::DoEpochPassed() {
  // Each test is strict, so a limit of 0.05 with an error of exactly 0.05 does not stop. Any
  // single criterion that is met is enough to stop.
  if (FMaxTeachError && EpochMaxTeachError < FMaxTeachErrorValue) StopTeach = true;
  if (FMidTeachError && EpochMidTeachError < FMidTeachErrorValue) StopTeach = true;
  if (FMaxTestError && EpochMaxTestError < FMaxTestErrorValue) StopTeach = true;
  if (FMidTestError && EpochMidTestError < FMidTestErrorValue) StopTeach = true;
  // Identification: enough patterns taught (or tested) below the IdentError threshold.
  if (FTeachIdent && PatternCount() > 0 &&
      RoundHalfEven(100.0 * TeachIdentified / PatternCount()) >= FTeachIdentCount)
    StopTeach = true;
  // For example, 7 of 9 test patterns identified gives 77.8%, which rounds to 78 and stops against
  // a count of 75. With no test patterns the test is skipped.
  if (FTestIdent && TestPatternCount() > 0 &&
      RoundHalfEven(100.0 * TestIdentified / TestPatternCount()) >= FTestIdentCount)
    StopTeach = true;
  // The base runs last, after StopTeach may have been set.
  TNeuralNetBP::DoEpochPassed();
}

// A neuron outside the map, or a mapped field that no longer exists (for instance after
// SetAvailableFieldsCount shrinks the fields), both raise SNotTaught.
const TNeuroField& TNeuralNetExtended::MappedField(const TVectorInt& Map, int Neuron) const {
  if (Neuron < 0 || Neuron >= static_cast<int>(Map.size())) throw Exception(SNotTaught);
  const int Index = Map[static_cast<std::size_t>(Neuron)];
  if (Index < 0 || Index >= AvailableFieldsCount()) throw Exception(SNotTaught);
  return *FFields[static_cast<std::size_t>(Index)];
}

// Each input is scaled by its mapped field's current Max, Min, Mid, Disp and Alpha, which are the
// values left by the last normalisation.
void TNeuralNetExtended::ComputeForData(std::span<const double> Inputs) {
  if (static_cast<int>(Inputs.size()) != InputNeuronCount()) throw EInOutDimensionError(SInputNeuronCount);
  TVectorFloat Scaled(Inputs.size());
  for (std::size_t i = 0; i < Inputs.size(); ++i) Scaled[i] = MappedField(InputFieldMap, static_cast<int>(i)).Forward(Inputs[i]);
  TNeuralNetBP::Compute(Scaled);
}

// For example, LinearUnit with Min 10, Max 30 and Y 0.25 returns 10 + 0.25 × 20 = 15.
double TNeuralNetExtended::OutputValue(int Index) const {
  const double Y = TNeuralNetBP::OutputValue(Index);
  return CheckFinite(MappedField(OutputFieldMap, Index).Inverse(Y));
}

}  // namespace qv
