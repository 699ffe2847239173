// Neurons, layers and the feed-forward networks of the engine: the abstract network
// TNeuralNet and the back-propagation network TNeuralNetBP with its teaching loop.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/NeuralBaseTypes.h"
#include "rtl/Classes.h"
#include "rtl/Exceptions.h"

namespace qv {

QV_DECLARE_ERROR(EInOutDimensionError, Exception);       // a vector or neuron count does not fit the network
QV_DECLARE_ERROR(ENeuronCountError, Exception);          // a layer size below 0
QV_DECLARE_ERROR(ENeuronNotEqualFieldError, Exception);  // neurons and data fields differ in number
QV_DECLARE_ERROR(EBPStopCondition, Exception);           // teaching without any condition that ends it

class TLayer;
class TNeuralNetBP;
class TRandomStream;

/// Fills Order with a uniformly random permutation of 0 .. Count - 1 drawn from Stream:
/// the order in which an epoch presents the teaching patterns.
void ShufflePatternOrder(TVectorInt& Order, int Count, TRandomStream& Stream);

/// A transfer function bound to a neuron: either one of a network's operations, called
/// through the network's virtual function so that a descendant's version runs, or any
/// other callable. Calling a bound network operation costs one indirect call.
class TBoundFunction {
public:
  using TMethod = double (TNeuralNetBP::*)(double) const;
  TBoundFunction() = default;
  TBoundFunction(std::nullptr_t) {}
  TBoundFunction(const TNeuralNetBP* Object, TMethod Method) : FObject(Object), FMethod(Method) {}
  template <class F, class = std::enable_if_t<std::is_invocable_r_v<double, F, double> &&
                                              !std::is_same_v<std::decay_t<F>, TBoundFunction>>>
  TBoundFunction(F Function) : FFunction(std::move(Function)) {}

  explicit operator bool() const { return FObject != nullptr || static_cast<bool>(FFunction); }
  /// True when bound to Method of Object (calling it then equals calling Object's Method).
  bool IsBoundTo(const TNeuralNetBP* Object, TMethod Method) const { return FObject == Object && FMethod == Method; }
  inline double operator()(double X) const;

private:
  const TNeuralNetBP* FObject = nullptr;
  TMethod FMethod = nullptr;
  std::function<double(double)> FFunction;
};

/// A plain neuron: its output is the weighted sum of its inputs.
class TNeuron {
public:
  explicit TNeuron(TLayer* ALayer) : OwnerLayer(ALayer) {}
  virtual ~TNeuron() = default;
  TNeuron(const TNeuron&) = delete;
  TNeuron& operator=(const TNeuron&) = delete;

  /// Gives every weight a fresh uniform value in [0, 1); does not reseed.
  virtual void RandomizeWeights();
  /// NeuronOutput := the weighted sum of Inputs (needs at least as many weights).
  virtual void Compute(std::span<const double> Inputs);

  double GetWeight(int Index) const;             // raises ERangeError outside Weights
  void SetWeight(int Index, double Value);       // raises ERangeError outside Weights
  int WeightCount() const { return static_cast<int>(Weights.size()); }
  void SetWeightCount(int Count);                // new weights are 0

  /// True for a TNeuronBP: lets the network's hot loops call its Compute without a
  /// virtual dispatch (no other neuron class exists).
  bool IsBackProp() const { return FBackProp; }

  double NeuronOutput = 0;   // the input value (layer 0) or the result of the last Compute
  TVectorFloat Weights;      // one per input; a TNeuronBP has the bias weight last
  TLayer* OwnerLayer;        // the layer holding the neuron, not owned

protected:
  TNeuron(TLayer* ALayer, bool BackProp) : OwnerLayer(ALayer), FBackProp(BackProp) {}

private:
  bool FBackProp = false;
};

/// A back-propagation neuron: weighted sum plus bias weight, through a transfer function.
class TNeuronBP final : public TNeuron {
public:
  explicit TNeuronBP(TLayer* ALayer) : TNeuron(ALayer, true) {}
  ~TNeuronBP() override;

  void Compute(std::span<const double> Inputs) override;

  void SetDelta(double Value) { Delta = Value; }
  double GetPrevDeltaWeight(int Index) const;         // raises ERangeError outside the vector
  void SetPrevDeltaWeight(int Index, double Value);   // raises ERangeError outside the vector
  int PrevDeltaWeightCount() const { return static_cast<int>(PrevDeltaWeights.size()); }
  void SetPrevDeltaWeightCount(int Count);            // new entries are 0

  double Delta = 0;                                   // local error term of the last backward pass
  TVectorFloat PrevDeltaWeights;                      // last change of each weight (momentum memory)
  TBoundFunction TransferFunc;                        // bound to the network's Transfer
  TBoundFunction DerivativeFunc;                      // bound to the network's TransferDerivative
};

/// An ordered set of plain neurons with its position in the network.
class TLayer : public TPersistent {
public:
  /// A layer with index AIndex and ANeuronCount new plain neurons.
  TLayer(int AIndex, int ANeuronCount);
  ~TLayer() override = default;

  int NeuronCount() const { return static_cast<int>(Neurons.size()); }
  /// Changes the length of Neurons only; new places hold no neuron.
  void SetNeuronCount(int Count);
  /// Copies the shape of Source (index and neuron count) with new neurons of this layer's
  /// kind; raises EInvalidCast for a source of another class.
  void Assign(const TPersistent& Source) override;
  /// Neuron Index; raises ERangeError with the neuron message outside the layer.
  TNeuron& Neuron(int Index) const;

  int LayerIndex = 0;                             // position given at creation
  std::vector<std::unique_ptr<TNeuron>> Neurons;  // owned

protected:
  struct TNoNeurons {};
  TLayer(int AIndex, TNoNeurons) : LayerIndex(AIndex) {}
  virtual std::unique_ptr<TNeuron> NewNeuron() { return std::make_unique<TNeuron>(this); }
  void AssignShape(const TLayer& Source);
};

/// A layer of back-propagation neurons.
class TLayerBP : public TLayer {
public:
  TLayerBP(int AIndex, int ANeuronCount);
  void Assign(const TPersistent& Source) override;
  /// Neuron Index as a TNeuronBP; raises EInvalidCast when it is not one.
  TNeuronBP& NeuronBP(int Index) const;

protected:
  std::unique_ptr<TNeuron> NewNeuron() override { return std::make_unique<TNeuronBP>(this); }
};

/// The abstract network: its layers and its teaching patterns.
class TNeuralNet : public TComponent {
public:
  explicit TNeuralNet(TComponent* AOwner) : TComponent(AOwner) {}
  ~TNeuralNet() override;

  virtual int LayerCount() const { return static_cast<int>(Layers.size()); }
  virtual int InputNeuronCount() const;          // neurons of layer 0; 0 without layers
  virtual void FreeLayers();
  virtual void ResizeInputPatterns();            // PatternCount x InputNeuronCount
  virtual void ResizeOutputPatterns();           // PatternCount x OutputNeuronCount
  virtual void SetPatternCount(int Count);       // negative counts give 0
  virtual void SetLayerCount(int Count);         // length of Layers only
  virtual void AddLayer(int NeuronCount);        // abstract: raises EAbstractError
  virtual void AddPattern(std::span<const double> Inputs, std::span<const double> Outputs);
  virtual void DeleteLayer(int Index);           // abstract: raises EAbstractError
  virtual void DeletePattern(int Index);
  virtual void BuildLayers(const TVectorInt& NeuronCounts);  // plain layers, no bias
  virtual void ResetPatterns();

  TLayer& Layer(int Index) const;                // raises ERangeError outside the layers
  int OutputNeuronCount() const;                 // neurons of the last layer; 0 without layers
  int PatternCount() const { return FPatternCount; }
  double InputPattern(int Row, int Column) const;
  void SetInputPattern(int Row, int Column, double Value);
  double OutputPattern(int Row, int Column) const;
  void SetOutputPattern(int Row, int Column, double Value);

  std::vector<std::unique_ptr<TLayer>> Layers;   // index 0 the input layer; owned
  TMatrixFloat InputPatterns;                    // PatternCount x InputNeuronCount
  TMatrixFloat OutputPatterns;                   // PatternCount x OutputNeuronCount

protected:
  int FPatternCount = 0;
  unsigned FStructureVersion = 0;  // changes whenever layers are built, freed or removed
};

/// The feed-forward back-propagation network with logistic neurons, described by the layer
/// sizes in NeuronsInLayer and taught online with teach rate and momentum.
class TNeuralNetBP : public TNeuralNet {
public:
  explicit TNeuralNetBP(TComponent* AOwner);
  ~TNeuralNetBP() override;

  // Structure
  void AddLayer(int NeuronCount) override;       // appends a size to NeuronsInLayer
  void DeleteLayer(int Index) override;
  void ResetNetwork();                           // no layers, empty NeuronsInLayer
  void InitNetwork();                            // builds layers and neurons from NeuronsInLayer
  TLayerBP& LayerBP(int Index) const;            // layer Index as a TLayerBP
  TStringList& NeuronsInLayer() { return *FNeuronsInLayer; }
  const TStringList& NeuronsInLayer() const { return *FNeuronsInLayer; }

  // Computing
  virtual double OutputValue(int Index) const;   // output of neuron Index of the last layer
  virtual double Transfer(double X) const;       // 1 / (1 + e^(-Alpha x))
  virtual double TransferDerivative(double Y) const;  // Alpha y (1 - y)
  virtual void Propagate();                      // computes layers 1.. from layer 0
  virtual void Compute(std::span<const double> Inputs);

  // Teaching
  virtual double PatternError() const;           // half the squared error of the outputs
  virtual void AdjustWeights();
  virtual void CalcDeltas();
  virtual void TestNetwork();
  virtual void InitWeights();                    // reseeds, then random weights in [0, 1)
  virtual void LoadInputPattern(int Row);
  virtual void LoadTargetPattern(int Row);
  virtual void ShakeWeights();                   // reseeds, then adds [-0.05, 0.05) to every weight
  virtual void SetDefaults();
  virtual void Teach();
  void ShuffleOrder();                           // PatternOrder := a random permutation

  double TargetOutput(int Index) const;
  void SetTargetOutput(int Index, double Value);
  int TestPatternCount() const { return FTestPatternCount; }
  void SetTestPatternCount(int Count);
  double TestInputPattern(int Row, int Column) const;
  double TestOutputPattern(int Row, int Column) const;

  // Published properties
  double Alpha() const { return FAlpha; }
  void SetAlpha(double Value);                   // 0.01..10, else 1
  bool AutoInit() const { return FAutoInit; }
  void SetAutoInit(bool Value) { FAutoInit = Value; }
  bool ContinueTeach() const { return FContinueTeach; }
  void SetContinueTeach(bool Value) { FContinueTeach = Value; }
  bool Epoch() const { return FEpoch; }
  void SetEpoch(bool Value) { FEpoch = Value; }
  int EpochCount() const { return FEpochCount; }
  void SetEpochCount(int Value);                 // below 1 gives 1
  double Momentum() const { return FMomentum; }
  void SetMomentum(double Value);                // 0..1, else 0.9
  double TeachRate() const { return FTeachRate; }
  void SetTeachRate(double Value);               // (0, 1], else 0.1

  TNotifyEvent OnAfterInit;
  TNotifyEvent OnAfterNeuronCreated;
  TNotifyEvent OnAfterTeach;
  TNotifyEvent OnBeforeInit;
  TNotifyEvent OnBeforeTeach;
  TNotifyEvent OnEpochPassed;

  // Teaching state, read by descendants and event handlers
  TVectorFloat TargetOutputs;        // desired outputs of the pattern being taught
  int CurrentEpoch = 0;              // epoch being taught, from 1
  double IdentThreshold = 0;         // error below which a pattern counts as identified
  double EpochMaxTeachError = 0;     // largest pattern error of the last epoch
  double EpochMaxTestError = 0;      // largest test error of the last test run
  double EpochMidTeachError = 0;     // mean pattern error of the last epoch
  double EpochMidTestError = 0;      // mean test error of the last test run
  double TeachErrorSum = 0;          // running sum of pattern errors within an epoch
  TVectorInt PatternOrder;           // visiting order of the current epoch
  int TeachIdentified = 0;           // identified patterns of the last epoch
  int TestIdentified = 0;            // identified test patterns of the last test run
  bool StopTeach = false;            // request to end teaching after the current epoch
  bool TeachStopped = false;         // the last Teach ended on StopTeach
  TMatrixFloat TestInputPatterns;    // TestPatternCount x InputNeuronCount
  TMatrixFloat TestOutputPatterns;   // TestPatternCount x OutputNeuronCount

  /// Opting in to the compiled teaching epoch. Teach runs an epoch of the calculator's
  /// shape through a kernel that repeats the arithmetic of TNeuralNetBP's own Transfer,
  /// TransferDerivative, LoadInputPattern, LoadTargetPattern, Propagate, PatternError,
  /// CalcDeltas and AdjustWeights, only when the object's class is the one this returns.
  /// TNeuralNetBP returns itself; a descendant that keeps all those operations as they are
  /// may return its own class (typeid of itself). The opt-in is not inherited: a class
  /// below one that opted in takes the steps one by one until it opts in itself.
  virtual const std::type_info& StandardStepsClass() const;

protected:
  virtual void DoAfterInit();
  virtual void DoAfterNeuronCreated(int LayerIndex, int NeuronIndex);
  virtual void DoAfterTeach();
  virtual void DoBeforeInit();
  virtual void DoBeforeTeach();
  virtual void DoEpochPassed();
  void NeuronsInLayerChange(TObject* Sender);

  int FTestPatternCount = 0;

  /// Raises ENeuronCountError for a layer slot or a neuron slot that holds nothing.
  void CheckLayersBuilt() const;

private:
  std::unique_ptr<TStringList> FNeuronsInLayer;
  double FAlpha = 1;
  bool FAutoInit = true;
  bool FContinueTeach = false;
  bool FEpoch = true;
  int FEpochCount = 10000;
  double FMomentum = 0.9;
  double FTeachRate = 0.1;
  TVectorFloat FLayerInputs;         // reused input vector of Propagate and TestNetwork
  TVectorFloat FTestRow;             // reused input vector of TestNetwork
};

inline double TBoundFunction::operator()(double X) const {
  return FObject != nullptr ? (FObject->*FMethod)(X) : FFunction(X);
}

}  // namespace qv
