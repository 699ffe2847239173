/*
 * Builds and runs layered networks whose neurons each hold a weight vector, stores the teaching
 * and test patterns, and teaches the back-propagation network one epoch at a time. TNeuralNetBP
 * turns the entries of its neuron-count list into a new set of TLayerBP layers, built aside and
 * then swapped in, and binds each neuron's transfer function to the network's own Transfer. A
 * pattern takes the path LoadInputPattern, LoadTargetPattern, Propagate, PatternError, CalcDeltas,
 * AdjustWeights, and that order matters: deltas need the outputs and the targets, and the update
 * needs the deltas. Teach hands the epoch to TTeachKernel<4, 4, 4, 1> when the class is exactly
 * the standard one, and takes the single steps whenever TeachEpoch returns false. Every rebuild of
 * the layers bumps FStructureVersion, which Teach compares after each epoch to check the network
 * again before it goes on.
 */
#include "engine/NeuralBaseComp.h"

#include <cmath>
#include <typeinfo>
#include <utility>

#include "engine/BackPropRule.h"
#include "engine/TeachKernel.h"
#include "rtl/Random.h"
#include "rtl/SysUtils.h"

namespace qv {

namespace {

constexpr const char* SInvalidCast = "Invalid class typecast";
constexpr const char* SAbstractError = "Abstract Error";

// Sizes beyond any network the system builds: a description asking for more is refused
// before anything is allocated, instead of exhausting the memory.
constexpr int MaxNeuronsInLayer = 1'000'000;
// The cap counts every weight of every layer, each neuron's bias included, and InitNetwork adds
// them up entry by entry as it parses.
constexpr long long MaxWeights = 1LL << 24;

// Reads an entry of NeuronsInLayer: a non-negative decimal integer and nothing else.
int ParseNeuronCount(const std::string& Text) {
  // At most nine digits keeps Value below 10^9, so the int cannot overflow before the limit check.
  // For example, "1000001" passes this test, parses to 1,000,001 and is refused below.
  if (Text.empty() || Text.size() > 9) throw ENeuronCountError(FormatMessage(SLayerDescription, Text));
  int Value = 0;
  for (char c : Text) {
    // Signs and spaces are refused, so "-1" and " 4" both throw. Leading zeros are accepted: "007"
    // gives 7.
    if (c < '0' || c > '9') throw ENeuronCountError(FormatMessage(SLayerDescription, Text));
    Value = Value * 10 + (c - '0');
  }
  if (Value > MaxNeuronsInLayer) throw ENeuronCountError(FormatMessage(SLayerDescription, Text));
  return Value;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TNeuron, TNeuronBP

void TNeuron::RandomizeWeights() {
  // Every entry of the vector gets a fresh draw, including the extra weight that back-propagation
  // neurons carry.
  for (double& W : Weights) W = Random();
}

void TNeuron::Compute(std::span<const double> Inputs) {
  const std::size_t N = Inputs.size();
  // A plain neuron needs at least one weight per input and has no bias. Any weights beyond the
  // input count are left out of the sum.
  if (Weights.size() < N) throw ERangeError(FormatMessage(SWeightIndex, static_cast<long long>(Weights.size())));
  NeuronOutput = rule::WeightedSum(Weights.data(), Inputs.data(), N);
}

double TNeuron::GetWeight(int Index) const {
  if (Index < 0 || Index >= WeightCount()) throw ERangeError(FormatMessage(SWeightIndex, Index));
  return Weights[static_cast<std::size_t>(Index)];
}

void TNeuron::SetWeight(int Index, double Value) {
  if (Index < 0 || Index >= WeightCount()) throw ERangeError(FormatMessage(SWeightIndex, Index));
  Weights[static_cast<std::size_t>(Index)] = Value;
}

// A negative count becomes zero. Growing appends zero weights and shrinking drops the last ones.
void TNeuron::SetWeightCount(int Count) { Weights.resize(static_cast<std::size_t>(Count < 0 ? 0 : Count), 0.0); }

TNeuronBP::~TNeuronBP() {
  TransferFunc = nullptr;
  DerivativeFunc = nullptr;
}

void TNeuronBP::Compute(std::span<const double> Inputs) {
  const std::size_t N = Inputs.size();
  // One weight per input plus one more, which is the count InitNetwork gives each neuron.
  if (Weights.size() < N + 1) throw ERangeError(FormatMessage(SWeightIndex, static_cast<long long>(N)));
  // A neuron with no bound transfer function cannot produce an output, so it raises instead of
  // computing a net input alone.
  if (!TransferFunc) throw EAbstractError(SAbstractError);
  NeuronOutput = TransferFunc(rule::NetInput(Weights.data(), Inputs.data(), N));
}

double TNeuronBP::GetPrevDeltaWeight(int Index) const {
  if (Index < 0 || Index >= PrevDeltaWeightCount()) throw ERangeError(FormatMessage(SWeightIndex, Index));
  return PrevDeltaWeights[static_cast<std::size_t>(Index)];
}

void TNeuronBP::SetPrevDeltaWeight(int Index, double Value) {
  if (Index < 0 || Index >= PrevDeltaWeightCount()) throw ERangeError(FormatMessage(SWeightIndex, Index));
  PrevDeltaWeights[static_cast<std::size_t>(Index)] = Value;
}

void TNeuronBP::SetPrevDeltaWeightCount(int Count) {
  PrevDeltaWeights.resize(static_cast<std::size_t>(Count < 0 ? 0 : Count), 0.0);
}

// ---------------------------------------------------------------------------------------
// TLayer, TLayerBP

TLayer::TLayer(int AIndex, int ANeuronCount) : LayerIndex(AIndex) {
  // Plain layers hold plain neurons. TLayerBP bypasses this constructor through TNoNeurons and
  // fills its own slots.
  Neurons.resize(static_cast<std::size_t>(ANeuronCount < 0 ? 0 : ANeuronCount));
  for (auto& N : Neurons) N = std::make_unique<TNeuron>(this);
}

void TLayer::SetNeuronCount(int Count) {
  if (Count < 0) Count = 0;
  // Growing adds empty slots. Neuron() and CheckLayersBuilt refuse those until something fills
  // them.
  if (Count != NeuronCount()) Neurons.resize(static_cast<std::size_t>(Count));
}

TNeuron& TLayer::Neuron(int Index) const {
  if (Index < 0 || Index >= NeuronCount() || !Neurons[static_cast<std::size_t>(Index)])
    throw ERangeError(FormatMessage(SNeuronIndex, Index));
  return *Neurons[static_cast<std::size_t>(Index)];
}

// Only the index and the neuron count are taken from Source. The neurons themselves come fresh
// from NewNeuron rather than being copied.
void TLayer::AssignShape(const TLayer& Source) {
  LayerIndex = Source.LayerIndex;
  const int Count = Source.NeuronCount();
  // The new neurons are made before the old ones are replaced, so a throw from NewNeuron leaves
  // the layer as it was.
  std::vector<std::unique_ptr<TNeuron>> Fresh(static_cast<std::size_t>(Count));
  for (auto& N : Fresh) N = NewNeuron();
  Neurons = std::move(Fresh);  // the replaced neurons are freed here
}

void TLayer::Assign(const TPersistent& Source) {
  // Any TLayer is accepted here, including a TLayerBP; any other persistent object raises
  // EInvalidCast.
  const auto* Layer = dynamic_cast<const TLayer*>(&Source);
  if (!Layer) throw EInvalidCast(SInvalidCast);
  AssignShape(*Layer);
}

TLayerBP::TLayerBP(int AIndex, int ANeuronCount) : TLayer(AIndex, TNoNeurons{}) {
  Neurons.resize(static_cast<std::size_t>(ANeuronCount < 0 ? 0 : ANeuronCount));
  for (auto& N : Neurons) N = std::make_unique<TNeuronBP>(this);
}

void TLayerBP::Assign(const TPersistent& Source) {
  const auto* Layer = dynamic_cast<const TLayerBP*>(&Source);
  if (!Layer) throw EInvalidCast(SInvalidCast);
  // The source must itself be a back-propagation layer, so a plain layer cannot be assigned into
  // one.
  AssignShape(*Layer);
}

TNeuronBP& TLayerBP::NeuronBP(int Index) const {
  // This is a checked cast, so a plain neuron sitting in a back-propagation layer raises
  // EInvalidCast instead of being read as TNeuronBP.
  auto* N = dynamic_cast<TNeuronBP*>(&Neuron(Index));
  if (!N) throw EInvalidCast(SInvalidCast);
  return *N;
}

// ---------------------------------------------------------------------------------------
// TNeuralNet

TNeuralNet::~TNeuralNet() {
  Layers.clear();
  InputPatterns.clear();
  OutputPatterns.clear();
}

// A missing or null first layer counts as zero inputs. The same holds for the last layer in
// OutputNeuronCount below.
int TNeuralNet::InputNeuronCount() const { return Layers.empty() || !Layers.front() ? 0 : Layers.front()->NeuronCount(); }

int TNeuralNet::OutputNeuronCount() const { return Layers.empty() || !Layers.back() ? 0 : Layers.back()->NeuronCount(); }

void TNeuralNet::FreeLayers() {
  Layers.clear();
  // Teach keeps its own copy of this counter and rechecks the network whenever the two differ
  // after an epoch.
  ++FStructureVersion;
}

void TNeuralNet::ResizeInputPatterns() { ResizeMatrix(InputPatterns, FPatternCount, InputNeuronCount()); }

void TNeuralNet::ResizeOutputPatterns() { ResizeMatrix(OutputPatterns, FPatternCount, OutputNeuronCount()); }

void TNeuralNet::SetPatternCount(int Count) {
  FPatternCount = Count < 0 ? 0 : Count;
  ResizeInputPatterns();
  ResizeOutputPatterns();
}

void TNeuralNet::SetLayerCount(int Count) {
  Layers.resize(static_cast<std::size_t>(Count < 0 ? 0 : Count));
  ++FStructureVersion;
}

void TNeuralNet::AddLayer(int) { throw EAbstractError(SAbstractError); }

void TNeuralNet::DeleteLayer(int) { throw EAbstractError(SAbstractError); }

void TNeuralNet::AddPattern(std::span<const double> Inputs, std::span<const double> Outputs) {
  // Both dimensions are checked before anything grows, so a refused pattern leaves the stored
  // patterns untouched.
  if (static_cast<int>(Inputs.size()) != InputNeuronCount()) throw EInOutDimensionError(SInputVectorDimension);
  if (static_cast<int>(Outputs.size()) != OutputNeuronCount()) throw EInOutDimensionError(SOutputVectorDimension);
  SetPatternCount(FPatternCount + 1);
  // The copies go into the last rows, the ones SetPatternCount has just added for the new pattern.
  auto& InRow = InputPatterns.back();
  auto& OutRow = OutputPatterns.back();
  for (std::size_t i = 0; i < Inputs.size(); ++i) InRow[i] = Inputs[i];
  for (std::size_t i = 0; i < Outputs.size(); ++i) OutRow[i] = Outputs[i];
}

void TNeuralNet::DeletePattern(int Index) {
  if (Index < 0 || Index >= FPatternCount) throw ERangeError(FormatMessage(SPatternIndex, Index));
  // Every later row moves down one place. For example, deleting row 1 of 4 copies row 2 to 1 and
  // row 3 to 2; the count then drops to 3 and the resize drops the last row.
  for (int r = Index; r <= FPatternCount - 2; ++r) {
    InputPatterns[static_cast<std::size_t>(r)] = InputPatterns[static_cast<std::size_t>(r) + 1];
    OutputPatterns[static_cast<std::size_t>(r)] = OutputPatterns[static_cast<std::size_t>(r) + 1];
  }
  --FPatternCount;
  ResizeInputPatterns();
  ResizeOutputPatterns();
}

void TNeuralNet::BuildLayers(const TVectorInt& NeuronCounts) {
  FreeLayers();
  ++FStructureVersion;
  Layers.resize(NeuronCounts.size());
  for (std::size_t i = 0; i < NeuronCounts.size(); ++i) {
    // These layers hold plain neurons, and CheckTeachable's LayerBP cast refuses them, so a
    // network built this way can compute but cannot be taught.
    Layers[i] = std::make_unique<TLayer>(static_cast<int>(i), NeuronCounts[i]);
    if (i == 0) continue;
    const int Inputs = Layers[i - 1]->NeuronCount();
    // Each neuron gets one weight per neuron of the previous layer and no bias. Layer 0 gets no
    // weights at all.
    for (auto& N : Layers[i]->Neurons) N->SetWeightCount(Inputs);
  }
}

void TNeuralNet::ResetPatterns() { SetPatternCount(0); }

TLayer& TNeuralNet::Layer(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(Layers.size()) || !Layers[static_cast<std::size_t>(Index)])
    throw ERangeError(FormatMessage(SLayerIndex, Index));
  return *Layers[static_cast<std::size_t>(Index)];
}

namespace {
double& MatrixEntry(TMatrixFloat& M, int Row, int Column) {
  // The row is checked against the matrix and the column against that row's own length, so rows of
  // different lengths are caught entry by entry.
  if (Row < 0 || Row >= static_cast<int>(M.size())) throw ERangeError(FormatMessage(SPatternIndex, Row));
  auto& R = M[static_cast<std::size_t>(Row)];
  if (Column < 0 || Column >= static_cast<int>(R.size())) throw ERangeError(FormatMessage(SNeuronIndex, Column));
  return R[static_cast<std::size_t>(Column)];
}
double MatrixValue(const TMatrixFloat& M, int Row, int Column) {
  // The const_cast only lets the reader share the writer's checks. The entry is read and never
  // written.
  return MatrixEntry(const_cast<TMatrixFloat&>(M), Row, Column);
}
}  // namespace

double TNeuralNet::InputPattern(int Row, int Column) const { return MatrixValue(InputPatterns, Row, Column); }
void TNeuralNet::SetInputPattern(int Row, int Column, double Value) { MatrixEntry(InputPatterns, Row, Column) = Value; }
double TNeuralNet::OutputPattern(int Row, int Column) const { return MatrixValue(OutputPatterns, Row, Column); }
void TNeuralNet::SetOutputPattern(int Row, int Column, double Value) { MatrixEntry(OutputPatterns, Row, Column) = Value; }

// ---------------------------------------------------------------------------------------
// TNeuralNetBP: structure and properties

TNeuralNetBP::TNeuralNetBP(TComponent* AOwner) : TNeuralNet(AOwner), FNeuronsInLayer(std::make_unique<TStringList>()) {
  // The list starts as one layer of zero neurons. This Add runs before the handler is attached, so
  // it triggers no rebuild; the explicit call below builds the network once FAutoInit is set.
  FNeuronsInLayer->Add("0");
  FNeuronsInLayer->OnChange = [this](TObject* Sender) { NeuronsInLayerChange(Sender); };
  FAutoInit = true;
  StopTeach = false;
  TeachStopped = false;
  NeuronsInLayerChange(FNeuronsInLayer.get());
  TNeuralNetBP::SetDefaults();  // a descendant's constructor runs its own version again
}

TNeuralNetBP::~TNeuralNetBP() {
  // Members are destroyed after this body, so the list's handler, which captures this, is removed
  // before the list goes away.
  FNeuronsInLayer->OnChange = nullptr;
  OnAfterInit = OnAfterNeuronCreated = OnAfterTeach = OnBeforeInit = OnBeforeTeach = OnEpochPassed = nullptr;
}

// Out-of-range values fall back to the default rather than being clamped. For example,
// SetAlpha(20) gives 1, SetMomentum(1.5) gives 0.9 and SetTeachRate(0) gives 0.1, and a NaN fails
// every comparison and also gets the default.
void TNeuralNetBP::SetAlpha(double Value) { FAlpha = (Value >= 0.01 && Value <= 10) ? Value : 1; }
void TNeuralNetBP::SetEpochCount(int Value) { FEpochCount = Value < 1 ? 1 : Value; }
void TNeuralNetBP::SetMomentum(double Value) { FMomentum = (Value >= 0 && Value <= 1) ? Value : 0.9; }
void TNeuralNetBP::SetTeachRate(double Value) { FTeachRate = (Value > 0 && Value <= 1) ? Value : 0.1; }

void TNeuralNetBP::SetDefaults() {
  SetAlpha(1);
  FContinueTeach = false;
  FEpoch = true;
  SetEpochCount(10000);
  SetMomentum(0.9);
  SetTeachRate(0.1);
  ResizeInputPatterns();
  ResizeOutputPatterns();
}

void TNeuralNetBP::NeuronsInLayerChange(TObject*) {
  if (FAutoInit) InitNetwork();
}

void TNeuralNetBP::AddLayer(int NeuronCount) {
  if (NeuronCount < 0) throw ENeuronCountError(SNeuronCount);
  // The layer is only described here. With FAutoInit set, the list's change notification rebuilds
  // the whole network through InitNetwork.
  FNeuronsInLayer->Add(IntToStr(NeuronCount));
}

void TNeuralNetBP::DeleteLayer(int Index) {
  if (Index < 0 || Index >= LayerCount()) throw ERangeError(FormatMessage(SLayerIndex, Index));
  if (Index < FNeuronsInLayer->Count()) FNeuronsInLayer->Delete(Index);
  if (FAutoInit) return;  // the notification rebuilt the network from the shortened list
  // With automatic rebuilding off, each later layer is assigned onto the one before it (fresh
  // neurons of the source's count), and then the last slot is removed.
  for (int p = Index; p <= LayerCount() - 2; ++p)
    Layers[static_cast<std::size_t>(p)]->Assign(*Layers[static_cast<std::size_t>(p) + 1]);
  Layers.pop_back();
  ++FStructureVersion;
}

void TNeuralNetBP::ResetNetwork() {
  FreeLayers();
  FNeuronsInLayer->Clear();
}

void TNeuralNetBP::InitNetwork() {
  DoBeforeInit();
  // An empty description leaves the present layers alone; only the before and after handlers run.
  if (FNeuronsInLayer->Count() > 0) {
    // Every entry is checked and the whole network is built aside before it replaces the
    // layers present, so a refused description or a failed allocation leaves them whole.
    TVectorInt Counts;
    Counts.reserve(static_cast<std::size_t>(FNeuronsInLayer->Count()));
    long long Weights = 0;
    for (const auto& Entry : FNeuronsInLayer->Items()) {
      Counts.push_back(ParseNeuronCount(Entry));
      // Each layer's weights include the bias. For counts 4, 4, 1 the sum is 4*(4+1) = 20 and then
      // 1*(4+1) = 5, giving 25. The product stays below about 10^12, well within long long.
      if (Counts.size() > 1) Weights += static_cast<long long>(Counts.back()) * (Counts[Counts.size() - 2] + 1);
      if (Weights > MaxWeights) throw ENeuronCountError(FormatMessage(SLayerDescription, Entry));
    }
    std::vector<std::unique_ptr<TLayer>> Fresh(Counts.size());
    // Counts holds at least one entry here, because the list is not empty.
    Fresh[0] = std::make_unique<TLayerBP>(0, Counts[0]);
    for (std::size_t i = 1; i < Counts.size(); ++i) {
      Fresh[i] = std::make_unique<TLayerBP>(static_cast<int>(i), Counts[i]);
      const int Inputs = Counts[i - 1];
      for (auto& Neuron : Fresh[i]->Neurons) {
        // The static cast holds because a TLayerBP fills its slots with TNeuronBP.
        auto& N = static_cast<TNeuronBP&>(*Neuron);
        N.SetWeightCount(Inputs + 1);
        N.SetPrevDeltaWeightCount(Inputs + 1);
        // Propagate recognises this exact binding and takes its inline path for these neurons.
        N.TransferFunc = TBoundFunction(this, &TNeuralNetBP::Transfer);
        N.DerivativeFunc = TBoundFunction(this, &TNeuralNetBP::TransferDerivative);
      }
    }
    // The targets are also allocated before the swap, so a failed allocation leaves both the old
    // layers and the old targets.
    TVectorFloat Targets(static_cast<std::size_t>(Counts.back()), 0.0);
    Layers = std::move(Fresh);
    TargetOutputs = std::move(Targets);
    ++FStructureVersion;
    // The handlers see the whole new network; one that raises leaves it built.
    for (std::size_t i = 1; i < Counts.size(); ++i)
      for (int j = 0; j < Counts[i]; ++j) DoAfterNeuronCreated(static_cast<int>(i), j);
  }
  DoAfterInit();
}

TLayerBP& TNeuralNetBP::LayerBP(int Index) const {
  auto* L = dynamic_cast<TLayerBP*>(&Layer(Index));
  if (!L) throw EInvalidCast(SInvalidCast);
  return *L;
}

void TNeuralNetBP::DoAfterInit() {
  if (OnAfterInit) OnAfterInit(this);
}

void TNeuralNetBP::DoAfterNeuronCreated(int LayerIndex, int NeuronIndex) {
  auto& N = LayerBP(LayerIndex).NeuronBP(NeuronIndex);
  // Each neuron's momentum starts from zero previous changes before the handler sees it.
  for (double& D : N.PrevDeltaWeights) D = 0;
  if (OnAfterNeuronCreated) OnAfterNeuronCreated(this);
}

void TNeuralNetBP::DoAfterTeach() {
  if (OnAfterTeach) OnAfterTeach(this);
}

void TNeuralNetBP::DoBeforeInit() {
  if (OnBeforeInit) OnBeforeInit(this);
}

void TNeuralNetBP::DoBeforeTeach() {
  if (OnBeforeTeach) OnBeforeTeach(this);
}

void TNeuralNetBP::DoEpochPassed() {
  if (OnEpochPassed) OnEpochPassed(this);
}

// ---------------------------------------------------------------------------------------
// TNeuralNetBP: computing

double TNeuralNetBP::OutputValue(int Index) const {
  if (Index < 0 || Index >= OutputNeuronCount()) throw ERangeError(FormatMessage(SNeuronIndex, Index));
  // OutputNeuronCount is 0 when the last layer is missing or null, so every index is refused
  // before the dereference.
  return Layers.back()->Neurons[static_cast<std::size_t>(Index)]->NeuronOutput;
}

double TNeuralNetBP::Transfer(double X) const {
  // The rule's transfer takes the exponential as an argument; the single-network path passes the C
  // library's exp.
  return rule::Transfer(FAlpha, X, [](double Z) { return std::exp(Z); });
}

double TNeuralNetBP::TransferDerivative(double Y) const { return rule::TransferDerivative(FAlpha, Y); }

void TNeuralNetBP::CheckLayersBuilt() const {
  for (std::size_t a = 0; a < Layers.size(); ++a) {
    bool Whole = Layers[a] != nullptr;
    // Every layer and every neuron in it must be present. The message names the first incomplete
    // layer.
    if (Whole)
      for (const auto& N : Layers[a]->Neurons) Whole = Whole && N != nullptr;
    if (!Whole) throw ENeuronCountError(FormatMessage(SLayerNotBuilt, static_cast<long long>(a)));
  }
}

void TNeuralNetBP::Propagate() {
  CheckLayersBuilt();
  for (std::size_t a = 1; a < Layers.size(); ++a) {
    const auto& Previous = Layers[a - 1]->Neurons;
    // FLayerInputs is a buffer reused from layer to layer. It lays the previous outputs side by
    // side for NetInput.
    FLayerInputs.resize(Previous.size());
    for (std::size_t k = 0; k < Previous.size(); ++k) FLayerInputs[k] = Previous[k]->NeuronOutput;
    const std::size_t n = Previous.size();
    const double* X = FLayerInputs.data();
    for (auto& N : Layers[a]->Neurons) {
      // Plain neurons compute through their own Compute, which has no bias and no transfer
      // function.
      if (!N->IsBackProp()) {
        N->Compute(FLayerInputs);
        continue;
      }
      auto& B = static_cast<TNeuronBP&>(*N);
      // A neuron bound to another function, or one with too few weights, goes through its own
      // Compute, which raises on the short weight vector.
      if (!B.TransferFunc.IsBoundTo(this, &TNeuralNetBP::Transfer) || B.Weights.size() < n + 1) {
        B.Compute(FLayerInputs);  // final: called directly
        continue;
      }
      // The neuron's own Compute, inline: its transfer function is this network's Transfer.
      B.NeuronOutput = Transfer(rule::NetInput(B.Weights.data(), X, n));
    }
  }
}

void TNeuralNetBP::Compute(std::span<const double> Inputs) {
  // The length is checked before any input is written, so a wrong vector leaves the input layer
  // untouched.
  if (static_cast<int>(Inputs.size()) != InputNeuronCount()) throw EInOutDimensionError(SInputNeuronCount);
  CheckLayersBuilt();
  // CheckLayersBuilt guarantees the first layer and its neurons exist, and the size check above
  // matches the input count.
  for (std::size_t i = 0; i < Inputs.size(); ++i) Layers.front()->Neurons[i]->NeuronOutput = Inputs[i];
  Propagate();
}

double TNeuralNetBP::TargetOutput(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(TargetOutputs.size())) throw ERangeError(FormatMessage(SNeuronIndex, Index));
  return TargetOutputs[static_cast<std::size_t>(Index)];
}

void TNeuralNetBP::SetTargetOutput(int Index, double Value) {
  if (Index < 0 || Index >= static_cast<int>(TargetOutputs.size())) throw ERangeError(FormatMessage(SNeuronIndex, Index));
  TargetOutputs[static_cast<std::size_t>(Index)] = Value;
}

void TNeuralNetBP::SetTestPatternCount(int Count) {
  FTestPatternCount = Count < 0 ? 0 : Count;
  // The test matrices follow the present input and output counts, just as the teaching matrices
  // do.
  ResizeMatrix(TestInputPatterns, FTestPatternCount, InputNeuronCount());
  ResizeMatrix(TestOutputPatterns, FTestPatternCount, OutputNeuronCount());
}

double TNeuralNetBP::TestInputPattern(int Row, int Column) const { return MatrixValue(TestInputPatterns, Row, Column); }
double TNeuralNetBP::TestOutputPattern(int Row, int Column) const { return MatrixValue(TestOutputPatterns, Row, Column); }

// ---------------------------------------------------------------------------------------
// TNeuralNetBP: teaching

namespace {
// Teaching works on back-propagation neurons only; a layer built by BuildLayers or left
// by an assignment cannot be taught. Checked once per epoch so the hot loop can cast freely.
void CheckTeachable(const TNeuralNetBP& Net) {
  for (int a = 1; a < Net.LayerCount(); ++a) {
    const TLayerBP& L = Net.LayerBP(a);
    const std::size_t Inputs = static_cast<std::size_t>(Net.Layer(a - 1).NeuronCount()) + 1;
    for (int i = 0; i < L.NeuronCount(); ++i) {
      const TNeuronBP& N = L.NeuronBP(i);
      // Both vectors must have exactly one entry per input plus the bias; networks from
      // BuildLayers or a short SetWeightCount fail here.
      if (N.Weights.size() != Inputs || N.PrevDeltaWeights.size() != Inputs)
        throw ERangeError(FormatMessage(SWeightIndex, static_cast<long long>(N.Weights.size())));
    }
  }
  for (const auto& N : Net.Layer(0).Neurons)
    if (!N) throw EInvalidCast(SInvalidCast);
  // The patterns must fit the layers they are loaded into.
  const auto Fits = [](const TMatrixFloat& M, int Rows, int Columns) {
    // A matrix fits when it has at least Rows rows and each of those rows has exactly Columns
    // entries. Rows beyond the pattern count are ignored.
    if (static_cast<int>(M.size()) < Rows) return false;
    for (int r = 0; r < Rows; ++r)
      if (static_cast<int>(M[static_cast<std::size_t>(r)].size()) != Columns) return false;
    return true;
  };
  if (!Fits(Net.InputPatterns, Net.PatternCount(), Net.InputNeuronCount()) ||
      !Fits(Net.TestInputPatterns, Net.TestPatternCount(), Net.InputNeuronCount()))
    throw EInOutDimensionError(SInputVectorDimension);
  if (!Fits(Net.OutputPatterns, Net.PatternCount(), Net.OutputNeuronCount()) ||
      !Fits(Net.TestOutputPatterns, Net.TestPatternCount(), Net.OutputNeuronCount()))
    throw EInOutDimensionError(SOutputVectorDimension);
}

// The cast is unchecked and holds only for layers that CheckTeachable has passed or InitNetwork
// has built.
inline TNeuronBP& BP(const std::unique_ptr<TNeuron>& N) { return static_cast<TNeuronBP&>(*N); }
}  // namespace

double TNeuralNetBP::PatternError() const {
  if (Layers.empty()) return 0;  // no output neurons: nothing to add up
  CheckLayersBuilt();
  const auto& Outputs = Layers.back()->Neurons;
  // Targets may be longer than the output layer, but never shorter.
  if (TargetOutputs.size() < Outputs.size()) throw EInOutDimensionError(SOutputNeuronCount);
  return rule::PatternError<double>(Outputs.size(),
                                    [&](std::size_t i) { return Outputs[i]->NeuronOutput - TargetOutputs[i]; });
}

void TNeuralNetBP::CalcDeltas() {
  CheckLayersBuilt();
  // The walk goes from the last layer down to layer 1, skipping the inputs, so each hidden layer
  // reads deltas the layer above has just computed. With 3 layers, a = 2 is the output layer and a
  // = 1 reads layer 2.
  for (std::size_t a = Layers.size(); a-- > 1;) {
    auto& Neurons = Layers[a]->Neurons;
    if (a == Layers.size() - 1) {
      for (std::size_t i = 0; i < Neurons.size(); ++i) {
        TNeuronBP& N = BP(Neurons[i]);
        N.Delta = rule::OutputDelta(FAlpha, N.NeuronOutput, TargetOutputs[i]);
      }
    } else {
      const auto& Next = Layers[a + 1]->Neurons;
      for (std::size_t i = 0; i < Neurons.size(); ++i) {
        TNeuronBP& N = BP(Neurons[i]);
        N.Delta = rule::HiddenDelta(
            FAlpha, N.NeuronOutput, Next.size(), [&](std::size_t j) -> const double& { return BP(Next[j]).Weights[i]; },
            [&](std::size_t j) -> const double& { return BP(Next[j]).Delta; });
      }
    }
  }
}

void TNeuralNetBP::AdjustWeights() {
  CheckLayersBuilt();
  const double Eta = FTeachRate;
  const double Mu = FMomentum;
  for (std::size_t a = 1; a < Layers.size(); ++a) {
    const auto& Previous = Layers[a - 1]->Neurons;
    const std::size_t n = Previous.size();
    FLayerInputs.resize(n);
    // The outputs of the previous layer are copied again as inputs. AdjustRow then updates each
    // row's weights and its last changes in place.
    for (std::size_t k = 0; k < n; ++k) FLayerInputs[k] = Previous[k]->NeuronOutput;
    for (auto& Neuron : Layers[a]->Neurons) {
      TNeuronBP& N = BP(Neuron);
      rule::AdjustRow(N.Weights.data(), N.PrevDeltaWeights.data(), FLayerInputs.data(), n, Eta, Mu, N.Delta);
    }
  }
}

void TNeuralNetBP::TestNetwork() {
  TestIdentified = 0;
  EpochMidTestError = 0;
  EpochMaxTestError = 0;
  for (int r = 0; r < FTestPatternCount; ++r) {
    // Compute overwrites the layer outputs, so after testing the network holds the outputs of the
    // last test pattern.
    FTestRow = TestInputPatterns[static_cast<std::size_t>(r)];
    Compute(FTestRow);
    const auto& Outputs = Layers.back()->Neurons;
    const auto& Targets = TestOutputPatterns[static_cast<std::size_t>(r)];
    const double E =
        rule::PatternError<double>(Outputs.size(), [&](std::size_t i) { return Outputs[i]->NeuronOutput - Targets[i]; });
    rule::CountPatternError(E, IdentThreshold, r, TestIdentified, EpochMidTestError, EpochMaxTestError);
  }
  EpochMidTestError = rule::MeanError(EpochMidTestError, FTestPatternCount);
}

void TNeuralNetBP::InitWeights() {
  Randomize();
  // Only layers from 1 on hold weights; the input layer's neurons are skipped.
  for (std::size_t a = 1; a < Layers.size(); ++a)
    for (auto& N : Layers[a]->Neurons) N->RandomizeWeights();
}

void TNeuralNetBP::ShakeWeights() {
  Randomize();
  for (std::size_t a = 1; a < Layers.size(); ++a)
    for (auto& N : Layers[a]->Neurons)
      for (double& W : N->Weights) W = W + Random() * 0.1 - 0.05;
}

void TNeuralNetBP::LoadInputPattern(int Row) {
  // There are no bounds checks here. Teach supplies rows from PatternOrder, and CheckTeachable has
  // matched the pattern lengths to the layers.
  const auto& Pattern = InputPatterns[static_cast<std::size_t>(Row)];
  auto& Inputs = Layers.front()->Neurons;
  for (std::size_t i = 0; i < Inputs.size(); ++i) Inputs[i]->NeuronOutput = Pattern[i];
}

void TNeuralNetBP::LoadTargetPattern(int Row) {
  const auto& Pattern = OutputPatterns[static_cast<std::size_t>(Row)];
  // Teach sizes TargetOutputs to the output count, and each checked pattern row has exactly that
  // many entries.
  for (std::size_t i = 0; i < TargetOutputs.size(); ++i) TargetOutputs[i] = Pattern[i];
}

void ShufflePatternOrder(TVectorInt& Order, int Count, TRandomStream& Stream) {
  // Fisher-Yates: the same uniform distribution as drawing until an unplaced index comes up.
  Order.resize(static_cast<std::size_t>(Count < 0 ? 0 : Count));
  // For Count 3 the order starts as 0, 1, 2. Then i = 2 swaps with RandomInt(3) and i = 1 with
  // RandomInt(2): two draws. A count of 0 or 1 draws nothing.
  for (int i = 0; i < Count; ++i) Order[static_cast<std::size_t>(i)] = i;
  // Drawn from a local copy, which the compiler keeps in registers: through the reference
  // it stored and loaded the generator's state at every draw.
  TRandomStream Local = Stream;
  for (int i = Count - 1; i > 0; --i)
    std::swap(Order[static_cast<std::size_t>(i)], Order[static_cast<std::size_t>(Local.RandomInt(i + 1))]);
  // Writing the copy back advances the shared stream exactly as drawing in place would have.
  Stream = Local;
}

void TNeuralNetBP::ShuffleOrder() { ShufflePatternOrder(PatternOrder, FPatternCount, ProgramRandomStream()); }

const std::type_info& TNeuralNetBP::StandardStepsClass() const { return typeid(TNeuralNetBP); }

void TNeuralNetBP::Teach() {
  if (FPatternCount < 1) throw Exception(SNoPatterns);
  if (Layers.empty()) throw EInOutDimensionError(SInputNeuronCount);
  DoBeforeTeach();
  CheckTeachable(*this);
  // A rebuild may have left the targets at a different length. They are reset to zeros of the
  // output count.
  if (static_cast<int>(TargetOutputs.size()) != OutputNeuronCount())
    TargetOutputs.assign(static_cast<std::size_t>(OutputNeuronCount()), 0.0);
  // Continuing keeps the weights and the epoch counter. Otherwise teaching restarts at epoch 1
  // with fresh weights.
  if (!FContinueTeach) {
    InitWeights();
    CurrentEpoch = 1;
  }
  Randomize();
  PatternOrder.resize(static_cast<std::size_t>(FPatternCount));
  TeachStopped = false;
  // Only an object whose type is exactly the class StandardStepsClass names takes the kernel. A
  // descendant with steps of its own keeps the single steps unless it overrides that method.
  const bool OwnSteps = typeid(*this) == StandardStepsClass();
  unsigned CheckedVersion = FStructureVersion;
  int CheckedPatterns = FPatternCount;
  while (CurrentEpoch <= FEpochCount) {
    TeachErrorSum = 0;
    EpochMaxTeachError = 0;
    TeachIdentified = 0;
    ShuffleOrder();
    // The calculator's shape runs through a kernel compiled for it; any other shape, a
    // neuron with a transfer function of its own or a class with its own steps takes the
    // steps one by one.
    if (!OwnSteps || !detail::TTeachKernel<4, 4, 4, 1>::TeachEpoch(*this)) {
      for (int p = 0; p < FPatternCount; ++p) {
        const int r = PatternOrder[static_cast<std::size_t>(p)];
        LoadInputPattern(r);
        LoadTargetPattern(r);
        Propagate();
        // The position p in the shuffled order is passed here, not the row r.
        rule::CountPatternError(PatternError(), IdentThreshold, p, TeachIdentified, TeachErrorSum, EpochMaxTeachError);
        CalcDeltas();
        AdjustWeights();
      }
    }
    EpochMidTeachError = rule::MeanError(TeachErrorSum, FPatternCount);
    CheckFinite(EpochMaxTeachError);
    CheckFinite(TeachErrorSum);
    if (FTestPatternCount > 0) {
      TestNetwork();
      CheckFinite(EpochMaxTestError);
      CheckFinite(EpochMidTestError);
    }
    DoEpochPassed();
    // The stop request is read after the epoch's handler. The method returns before incrementing
    // the epoch, and the after-teach handler is not called.
    if (StopTeach) {
      TeachStopped = true;
      return;
    }
    ++CurrentEpoch;
    // An event handler may have rebuilt the layers or changed the patterns; never go on
    // teaching a network that no longer fits them.
    if (FStructureVersion != CheckedVersion || FPatternCount != CheckedPatterns) {
      CheckTeachable(*this);
      if (FPatternCount < 1) throw Exception(SNoPatterns);
      if (static_cast<int>(TargetOutputs.size()) != OutputNeuronCount()) throw EInOutDimensionError(SOutputNeuronCount);
      CheckedVersion = FStructureVersion;
      CheckedPatterns = FPatternCount;
      // Later epochs reshuffle over the new pattern count.
      PatternOrder.resize(static_cast<std::size_t>(FPatternCount));
    }
  }
  DoAfterTeach();
}

}  // namespace qv
