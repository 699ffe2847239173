// The back-propagation network that learns from a learning file: its fields, the teach and
// test split, the stop criteria, predictions in the units of the data, and its settings file.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/PumpData.h"
#include "engine/NeuralBaseComp.h"

namespace qv {

class TIniSnapshot;

/// A TNeuralNetBP that loads its patterns from a learning file, normalises them per field,
/// stops on error or identification criteria and converts predictions back to data units.
/// Not to be confused with TfrmNeuralNetExtend (calculator/), the window that owns two of them.
class TNeuralNetExtended : public TNeuralNetBP {
public:
  explicit TNeuralNetExtended(TComponent* AOwner);
  ~TNeuralNetExtended() override;

  // Fields
  TNeuroField& Fields(int Index) const;                  // ERangeError outside the fields
  int AvailableFieldsCount() const { return static_cast<int>(FFields.size()); }
  void SetAvailableFieldsCount(int Count);               // discards every field, makes Count new ones
  int InputFieldCount() const;                           // fields of kind Input
  int OutputFieldCount() const;                          // fields of kind Output
  int InputFieldIndex(int Neuron) const;                 // field feeding input neuron Neuron
  int OutputFieldIndex(int Neuron) const;                // field learnt by output neuron Neuron

  // Learning
  void LoadLearningData();                               // reads SourceFileName into the fields
  /// Reads the lines of a learning file into the fields, as LoadLearningData reads the file.
  void LoadLearningLines(const std::vector<std::string>& Lines);
  void NormalizeFields();                                // ComputeMaxMin and Normalize on every field
  void TeachFromSample();                                // PreparePatterns, then Teach
  /// Everything TeachFromSample does before it teaches: the teach and test split, the
  /// normalisation, the field maps, the patterns and the identification threshold. A batch
  /// job taken from the network then (TeachJobOf) teaches it as TeachFromSample would.
  void PreparePatterns();
  void ComputeForData(std::span<const double> Inputs);   // prediction for inputs in data units
  double OutputValue(int Index) const override;          // output Index in the units of its field

  // Settings file
  const std::string& FileName() const { return FFileName; }
  /// Reads the whole settings file (learning file name, fields, teach settings, layers and
  /// weights), then loads the learning file it names. The file is read once. Counts beyond
  /// what any network of this engine could use (more than 10 000 fields, 1 000 layers,
  /// 10 000 neurons in a layer or 1 000 000 weights) are refused before anything is made.
  void SetFileName(const std::string& Value);
  TNeuroDataSource* DataSource() const { return FDataSource.get(); }  // none before a settings file

  void SetDefaults() override;

  // Published settings
  const std::string& SourceFileName() const { return FSourceFileName; }
  void SetSourceFileName(std::string Value) { FSourceFileName = std::move(Value); }
  double IdentError() const { return FIdentError; }
  void SetIdentError(double Value) { FIdentError = Value; }
  bool MaxTeachError() const { return FMaxTeachError; }
  void SetMaxTeachError(bool Value) { FMaxTeachError = Value; }
  double MaxTeachErrorValue() const { return FMaxTeachErrorValue; }
  void SetMaxTeachErrorValue(double Value) { FMaxTeachErrorValue = Value; }
  bool MaxTestError() const { return FMaxTestError; }
  void SetMaxTestError(bool Value) { FMaxTestError = Value; }
  double MaxTestErrorValue() const { return FMaxTestErrorValue; }
  void SetMaxTestErrorValue(double Value) { FMaxTestErrorValue = Value; }
  bool MidTeachError() const { return FMidTeachError; }
  void SetMidTeachError(bool Value) { FMidTeachError = Value; }
  double MidTeachErrorValue() const { return FMidTeachErrorValue; }
  void SetMidTeachErrorValue(double Value) { FMidTeachErrorValue = Value; }
  bool MidTestError() const { return FMidTestError; }
  void SetMidTestError(bool Value) { FMidTestError = Value; }
  double MidTestErrorValue() const { return FMidTestErrorValue; }
  void SetMidTestErrorValue(double Value) { FMidTestErrorValue = Value; }
  const std::string& Options() const { return FOptions; }
  void SetOptions(std::string Value) { FOptions = std::move(Value); }
  bool TestAsValid() const { return FTestAsValid; }
  void SetTestAsValid(bool Value) { FTestAsValid = Value; }
  bool TeachIdent() const { return FTeachIdent; }
  void SetTeachIdent(bool Value) { FTeachIdent = Value; }
  int TeachIdentCount() const { return FTeachIdentCount; }
  void SetTeachIdentCount(int Value);                    // 1..100, else 100
  bool TestIdent() const { return FTestIdent; }
  void SetTestIdent(bool Value) { FTestIdent = Value; }
  int TestIdentCount() const { return FTestIdentCount; }
  void SetTestIdentCount(int Value) { FTestIdentCount = Value; }
  int UseForTeach() const { return FUseForTeach; }
  void SetUseForTeach(int Value);                        // 1..100, else 100
  bool FieldsFromSettings() const { return FFieldsFromSettings; }

  TVectorInt OutputFieldMap;   // entry i: the field learnt by output neuron i
  TVectorInt InputFieldMap;    // entry i: the field feeding input neuron i

  // Keeps every teaching step of TNeuralNetBP: opts in to its compiled epoch.
  const std::type_info& StandardStepsClass() const override { return typeid(TNeuralNetExtended); }

protected:
  void DoBeforeTeach() override;
  void DoEpochPassed() override;

private:
  void CheckFieldCounts() const;
  int TeachRowCount(int Rows) const;
  const TNeuroField& MappedField(const TVectorInt& Map, int Neuron) const;
  void ReadSampleSettings();
  void ReadFieldSettings();
  void ReadTeachSettings();
  void ReadNetworkSettings();

  std::unique_ptr<TNeuroDataSource> FDataSource;
  std::string FSourceFileName;
  std::string FFileName;
  std::unique_ptr<TIniSnapshot> FSettings;  // the settings file, read once
  TNeuroFields FFields;
  bool FMaxTeachError = false;
  double FMaxTeachErrorValue = 0.05;
  bool FMaxTestError = false;
  double FMaxTestErrorValue = 0.05;
  bool FMidTeachError = false;
  double FMidTeachErrorValue = 0.05;
  bool FMidTestError = false;
  double FMidTestErrorValue = 0.05;
  std::string FOptions;
  bool FFieldsFromSettings = false;
  bool FTestAsValid = false;
  bool FTeachIdent = false;
  int FTeachIdentCount = 100;
  bool FTestIdent = false;
  int FTestIdentCount = 100;
  int FUseForTeach = 100;
  double FIdentError = 0.05;
};

}  // namespace qv
