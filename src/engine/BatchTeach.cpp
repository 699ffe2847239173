/*
 * Checks, plans and runs the batch teaching of many 4-4-4-1 networks. Teach validates each job
 * with CheckJob and buckets the valid ones by pattern count, start epoch and last epoch.
 * PlanGroups splits each bucket into vector groups of the shapes GroupShapes gives, and worker
 * threads pull those groups through a shared atomic index. Progress is kept in the teacher's
 * atomics, and the first error any group throws is rethrown after every thread has joined.
 * TeachJobOf and ApplyTeachResult convert between a network and a job or result, each first
 * requiring the network's exact batch shape.
 */
#include "engine/BatchTeach.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <numeric>
#include <thread>
#include <tuple>
#include <typeinfo>

#include "engine/BatchGroup.h"
#include "engine/NeuralBaseComp.h"
#include "rtl/SysUtils.h"

namespace qv {

namespace {

// Refuses a job that cannot be taught, with the error Teach would raise for it.
void CheckJob(const TTeachJob& Job) {
  // The pattern count comes from the inputs and the outputs must match it; each row must be as
  // long as the first or last layer (4 inputs, 1 target).
  const int Patterns = static_cast<int>(Job.InputPatterns.size());
  if (Patterns < 1) throw Exception(SNoPatterns);
  if (static_cast<int>(Job.OutputPatterns.size()) != Patterns) throw EInOutDimensionError(SOutputVectorDimension);
  for (const auto& Row : Job.InputPatterns)
    if (static_cast<int>(Row.size()) != BatchLayerSizes.front()) throw EInOutDimensionError(SInputVectorDimension);
  for (const auto& Row : Job.OutputPatterns)
    if (static_cast<int>(Row.size()) != BatchLayerSizes.back()) throw EInOutDimensionError(SOutputVectorDimension);
  // Weights are optional, since empty means drawn fresh, but if given they must number exactly
  // BatchWeightCount (45); PrevDeltaWeights is checked only alongside given weights and may be
  // empty.
  if (!Job.Weights.empty() && static_cast<int>(Job.Weights.size()) != BatchWeightCount)
    throw ERangeError(FormatMessage(SWeightIndex, static_cast<long long>(Job.Weights.size())));
  if (!Job.Weights.empty() && !Job.PrevDeltaWeights.empty() && static_cast<int>(Job.PrevDeltaWeights.size()) != BatchWeightCount)
    throw ERangeError(FormatMessage(SWeightIndex, static_cast<long long>(Job.PrevDeltaWeights.size())));
}

// The layers of a network the batch teacher can stand in for, or an error.
void CheckBatchNetwork(const TNeuralNetBP& Net) {
  if (Net.LayerCount() != static_cast<int>(BatchLayerSizes.size())) throw Exception(SBatchNetwork);
  for (int a = 0; a < Net.LayerCount(); ++a) {
    const TLayer& L = Net.Layer(a);
    if (L.NeuronCount() != BatchLayerSizes[static_cast<std::size_t>(a)]) throw Exception(SBatchNetwork);
    for (const auto& N : L.Neurons) {
      if (!N) throw Exception(SBatchNetwork);
      // Input neurons only need to exist; the others must be TNeuronBP bound to this net's
      // Transfer, with one weight per neuron of the previous layer plus a bias, so 5 each.
      if (a == 0) continue;
      const auto* B = dynamic_cast<const TNeuronBP*>(N.get());
      const std::size_t Weights = static_cast<std::size_t>(BatchLayerSizes[static_cast<std::size_t>(a) - 1]) + 1;
      if (!B || !B->TransferFunc.IsBoundTo(&Net, &TNeuralNetBP::Transfer) || B->Weights.size() != Weights ||
          B->PrevDeltaWeights.size() != Weights)
        throw Exception(SBatchNetwork);
    }
  }
  // The exact dynamic type must be StandardStepsClass, so a descendant with its own class is
  // refused.
  if (typeid(Net) != Net.StandardStepsClass()) throw Exception(SBatchNetwork);
}

// Calls Visit(neuron, first weight index) for every neuron beyond the input layer, in the
// order of the batch teacher's weights.
template <class TNet, class TVisit>
void ForEachNeuron(TNet& Net, TVisit&& Visit) {
  // At sums the weight counts, so the second hidden layer starts at 20 (4 neurons of 5 weights)
  // and the output neuron at 40.
  int At = 0;
  for (int a = 1; a < Net.LayerCount(); ++a)
    for (int i = 0; i < Net.Layer(a).NeuronCount(); ++i) {
      auto& N = Net.LayerBP(a).NeuronBP(i);
      Visit(N, At);
      At += N.WeightCount();
    }
}

// The time Threads threads take for groups of these costs, the longest taken first.
double Makespan(std::vector<double> Costs, int Threads) {
  // Each cost, longest first, goes to the least loaded thread; the result is the busiest load.
  // Costs {3,2,2} on 2 threads give loads 3 and 4, so 4.
  std::sort(Costs.begin(), Costs.end(), std::greater<>());
  // A thread count below 1 counts as one thread.
  std::vector<double> Load(static_cast<std::size_t>(std::max(1, Threads)), 0.0);
  for (double Cost : Costs) *std::min_element(Load.begin(), Load.end()) += Cost;
  return *std::max_element(Load.begin(), Load.end());
}

}  // namespace

namespace detail {

// For each kind, Counts[k] jobs each Presentations[k] long, tries mixes of group shapes and keeps
// the mix whose makespan, with the groups already planned, is smallest.
std::vector<TPlannedGroup> PlanGroups(TVectorWidth Width, std::span<const int> Counts,
                                      std::span<const double> Presentations, int Threads) {
  const std::span<const TGroupShape> Shapes = GroupShapes(Width);
  // Shapes[0] fills the remainder; Narrow[s] counts groups of Shapes[s + 1].
  const std::size_t NarrowShapes = Shapes.size() - 1;
  // The longest kinds first: each is fitted to the groups already planned.
  std::vector<std::size_t> Kinds(Counts.size());
  std::iota(Kinds.begin(), Kinds.end(), std::size_t{0});
  // The stable sort keeps kinds of equal length in their given order, so the plan is
  // deterministic.
  std::stable_sort(Kinds.begin(), Kinds.end(), [&](std::size_t A, std::size_t B) { return Presentations[A] > Presentations[B]; });

  std::vector<TPlannedGroup> Plan;
  std::vector<double> Costs;  // of Plan's groups
  for (const std::size_t k : Kinds) {
    const int Jobs = Counts[k];
    if (Jobs < 1) continue;
    const double Length = Presentations[k];
    // Every count of each narrower shape up to a few a thread; the widest take the rest.
    // The plan that ends soonest wins, then the one with the least work; groups whose
    // lanes the jobs do not need are never planned.
    std::vector<int> Narrow(NarrowShapes, 0), BestNarrow = Narrow;
    // A ceiling division: 10 jobs on 8 lanes need 2 wide groups.
    int BestWide = (Jobs + Shapes[0].Lanes - 1) / Shapes[0].Lanes;  // if no mix fits closer
    double BestTime = std::numeric_limits<double>::infinity(), BestWork = BestTime;
    for (;;) {
      int Lanes = 0;
      double Work = 0;
      for (std::size_t s = 0; s < NarrowShapes; ++s) {
        Lanes += Narrow[s] * Shapes[s + 1].Lanes;
        Work += Narrow[s] * Shapes[s + 1].Cost * Length;
      }
      // Wide groups cover what the narrow lanes leave: 10 jobs with one 4-lane group need ceil(6 /
      // 8) = 1 wide group of 8.
      const int Wide = std::max(0, (Jobs - Lanes + Shapes[0].Lanes - 1) / Shapes[0].Lanes);
      // A mix is tried only if its spare lanes are fewer than Shapes.back() has; in that example 8
      // + 4 - 10 = 2 spare.
      if (Wide * Shapes[0].Lanes + Lanes - Jobs < Shapes.back().Lanes) {
        std::vector<double> Trial = Costs;
        Trial.insert(Trial.end(), static_cast<std::size_t>(Wide), Shapes[0].Cost * Length);
        for (std::size_t s = 0; s < NarrowShapes; ++s)
          Trial.insert(Trial.end(), static_cast<std::size_t>(Narrow[s]), Shapes[s + 1].Cost * Length);
        Work += Wide * Shapes[0].Cost * Length;
        const double Time = Makespan(std::move(Trial), Threads);
        // A relative tolerance of 1e-9 makes near-equal times a tie, which less total work breaks;
        // on a full tie the earlier mix stays.
        if (Time < BestTime * (1 - 1e-9) || (Time <= BestTime * (1 + 1e-9) && Work < BestWork * (1 - 1e-9))) {
          BestNarrow = Narrow;
          BestWide = Wide;
          BestTime = Time;
          BestWork = Work;
        }
      }
      // The next counts, as an odometer.
      std::size_t s = 0;
      for (; s < NarrowShapes; ++s) {
        // Each count runs from 0 to the smallest of 2 * Threads + 1, 16 and the groups it needs to
        // hold every job alone; a digit past its limit resets and carries.
        const int Most = std::min({2 * Threads + 1, 16, (Jobs + Shapes[s + 1].Lanes - 1) / Shapes[s + 1].Lanes});
        if (++Narrow[s] <= Most) break;
        Narrow[s] = 0;
      }
      // All digits wrapped: every mix has been tried.
      if (s == NarrowShapes) break;
    }
    // The jobs in order: full groups, the widest first, and the rest in the last one.
    int At = 0;
    const auto Add = [&](const TGroupShape& Shape, int Count) {
      for (int g = 0; g < Count; ++g) {
        // Only the last group may be partial: with 1 wide and 1 narrow group, 10 jobs fill lanes
        // 0–7, then 2 of 4.
        const int Taken = std::min(Shape.Lanes, Jobs - At);
        // First and Taken index the kind's member list, not Jobs.
        Plan.push_back({static_cast<int>(k), At, Taken, Shape.Lanes, Shape.Cost * Length});
        Costs.push_back(Plan.back().Cost);
        At += Taken;
      }
    };
    Add(Shapes[0], BestWide);
    for (std::size_t s = 0; s < NarrowShapes; ++s) Add(Shapes[s + 1], BestNarrow[s]);
  }
  // Longest groups first over all kinds, so the threads pulling them finish close together.
  std::stable_sort(Plan.begin(), Plan.end(), [](const TPlannedGroup& A, const TPlannedGroup& B) { return A.Cost > B.Cost; });
  return Plan;
}

}  // namespace detail

// hardware_concurrency may report 0, hence the floor of 1.
int TeachingThreads(int Chosen) {
  return Chosen > 0 ? Chosen : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

TVectorWidth TBatchTeacher::VectorWidth() const {
  const std::vector<TVectorWidth> Widths = SupportedVectorWidths();
  // Widest, or a unit not supported, falls back to the last supported width.
  if (FWidth != TVectorWidth::Widest && std::find(Widths.begin(), Widths.end(), FWidth) != Widths.end()) return FWidth;
  return Widths.back();
}

std::vector<TTeachResult> TBatchTeacher::Teach(std::span<const TTeachJob> Jobs, std::stop_token Stop) {
  const TVectorWidth Width = VectorWidth();
  std::vector<TTeachResult> Results(Jobs.size());
  // Progress starts from zero before the checks, for readers on other threads.
  FJobsDone = 0;
  FEpochsDone = 0;

  // Jobs that share their pattern count and epochs are taught together, in job order.
  std::map<std::tuple<int, int, int>, std::vector<std::size_t>> Alike;
  long long Total = 0;
  for (std::size_t j = 0; j < Jobs.size(); ++j) {
    // Only Exception errors fail a job alone; its stream is returned undrawn.
    try {
      CheckJob(Jobs[j]);
    } catch (const Exception&) {
      Results[j].Status = TTeachStatus::Failed;
      Results[j].Error = std::current_exception();
      Results[j].Random = Jobs[j].Random;
      continue;
    }
    const int First = detail::StartEpoch(Jobs[j]);
    Alike[{static_cast<int>(Jobs[j].InputPatterns.size()), First, Jobs[j].EpochCount}].push_back(j);
    // Epochs are inclusive: 1 to 10000 counts 10000, and a start beyond the end counts 0.
    Total += std::max(0, Jobs[j].EpochCount - First + 1);
  }
  FEpochsTotal = Total;

  // Jobs in no bucket failed the check and count as done at once.
  int Refused = static_cast<int>(Jobs.size());
  std::vector<int> Counts;
  std::vector<double> Presentations;
  std::vector<const std::vector<std::size_t>*> Kinds;
  for (const auto& [Key, Members] : Alike) {
    Refused -= static_cast<int>(Members.size());
    const auto& [Patterns, First, Last] = Key;
    Counts.push_back(static_cast<int>(Members.size()));
    // Length is patterns times epochs: 20 patterns over 10000 epochs give 200000.
    Presentations.push_back(static_cast<double>(Patterns) * std::max(0, Last - First + 1));
    // These pointers into Alike stay valid because the map is not changed afterwards.
    Kinds.push_back(&Members);
  }
  FJobsDone = Refused;
  const int Threads = TeachingThreads(FThreadCount);

  // The plan's groups, the longest first, so that the threads finish close together.
  std::vector<detail::TBatchGroup> Groups;
  for (const detail::TPlannedGroup& P : detail::PlanGroups(Width, Counts, Presentations, Threads)) {
    const std::vector<std::size_t>& Members = *Kinds[static_cast<std::size_t>(P.Kind)];
    detail::TBatchGroup G;
    // Every member of a kind shares these figures, so the first stands for the group.
    const std::size_t First = Members[static_cast<std::size_t>(P.First)];
    G.PatternCount = static_cast<int>(Jobs[First].InputPatterns.size());
    G.FirstEpoch = detail::StartEpoch(Jobs[First]);
    G.EpochCount = Jobs[First].EpochCount;
    for (int m = P.First; m < P.First + P.Jobs; ++m) {
      G.Jobs.push_back(&Jobs[Members[static_cast<std::size_t>(m)]]);
      G.Results.push_back(&Results[Members[static_cast<std::size_t>(m)]]);
    }
    while (G.Jobs.size() < static_cast<std::size_t>(P.Lanes)) G.Jobs.push_back(G.Jobs.back());
    Groups.push_back(std::move(G));
  }

  const detail::TBatchControl Control{Stop, &FEpochsDone};
  std::atomic<std::size_t> Next{0};
  std::exception_ptr Failure;
  std::mutex FailureLock;
  const auto Work = [&] {
    // Each thread claims the next group through the atomic index until none remain.
    for (std::size_t g = Next++; g < Groups.size(); g = Next++) {
      try {
        detail::TeachGroup(Width, Groups[g], Control);
      } catch (...) {  // out of memory: reported once the other threads have finished
        const std::lock_guard Lock(FailureLock);
        if (!Failure) Failure = std::current_exception();
      }
      // Counted even when the group threw, so JobsDone reaches the job count.
      FJobsDone.fetch_add(static_cast<int>(Groups[g].Results.size()), std::memory_order_relaxed);
    }
  };
  {
    std::vector<std::jthread> Workers;
    // The calling thread is one worker, so at most Threads - 1 more start; the jthreads join when
    // the block ends, before Failure is read.
    for (std::size_t t = 1; t < std::min<std::size_t>(Groups.size(), static_cast<std::size_t>(Threads)); ++t)
      Workers.emplace_back(Work);
    Work();
  }
  if (Failure) std::rethrow_exception(Failure);
  return Results;
}

TTeachJob TeachJobOf(const TNeuralNetBP& Net, const TRandomStream& Stream) {
  CheckBatchNetwork(Net);
  if (Net.PatternCount() < 1) throw Exception(SNoPatterns);
  TTeachJob Job;
  // Only the first PatternCount rows are copied.
  const auto Rows = static_cast<std::ptrdiff_t>(Net.PatternCount());
  Job.InputPatterns.assign(Net.InputPatterns.begin(), Net.InputPatterns.begin() + Rows);
  Job.OutputPatterns.assign(Net.OutputPatterns.begin(), Net.OutputPatterns.begin() + Rows);
  Job.EpochCount = Net.EpochCount();
  Job.TeachRate = Net.TeachRate();
  Job.Momentum = Net.Momentum();
  Job.Alpha = Net.Alpha();
  Job.IdentThreshold = Net.IdentThreshold;
  Job.Random = Stream;
  // Without ContinueTeach the weights stay empty and FirstEpoch stays 1, so the job draws fresh
  // weights from Random.
  if (Net.ContinueTeach()) {
    Job.Weights.reserve(BatchWeightCount);
    Job.PrevDeltaWeights.reserve(BatchWeightCount);
    // ForEachNeuron gives the layout that ApplyTeachResult reads back.
    ForEachNeuron(Net, [&](const TNeuronBP& N, int) {
      Job.Weights.insert(Job.Weights.end(), N.Weights.begin(), N.Weights.end());
      Job.PrevDeltaWeights.insert(Job.PrevDeltaWeights.end(), N.PrevDeltaWeights.begin(), N.PrevDeltaWeights.end());
    });
    Job.FirstEpoch = Net.CurrentEpoch;
  }
  return Job;
}

void ApplyTeachResult(const TTeachResult& Result, TNeuralNetBP& Net) {
  CheckBatchNetwork(Net);
  // A result with no weights, such as a job refused by its check, leaves the network untouched but
  // still raises its error.
  if (static_cast<int>(Result.Weights.size()) == BatchWeightCount) {
    ForEachNeuron(Net, [&](TNeuronBP& N, int At) {
      const auto From = static_cast<std::ptrdiff_t>(At), To = From + N.WeightCount();
      std::copy(Result.Weights.begin() + From, Result.Weights.begin() + To, N.Weights.begin());
      std::copy(Result.PrevDeltaWeights.begin() + From, Result.PrevDeltaWeights.begin() + To, N.PrevDeltaWeights.begin());
    });
    // k walks all 13 neurons in layer order; Deltas skip the 4 inputs, hence k - 4.
    int k = 0;
    for (int a = 0; a < Net.LayerCount(); ++a)
      for (auto& N : Net.Layer(a).Neurons) {
        N->NeuronOutput = Result.Outputs[static_cast<std::size_t>(k)];
        if (a > 0) static_cast<TNeuronBP&>(*N).Delta = Result.Deltas[static_cast<std::size_t>(k - BatchLayerSizes[0])];
        ++k;
      }
    // Targets are copied only when their lengths agree.
    if (Result.TargetOutputs.size() == Net.TargetOutputs.size()) Net.TargetOutputs = Result.TargetOutputs;
    Net.PatternOrder = Result.PatternOrder;
    Net.CurrentEpoch = Result.CurrentEpoch;
    Net.EpochMaxTeachError = Result.EpochMaxTeachError;
    Net.EpochMidTeachError = Result.EpochMidTeachError;
    Net.TeachErrorSum = Result.TeachErrorSum;
    Net.TeachIdentified = Result.TeachIdentified;
    Net.TeachStopped = false;
  }
  // The error is raised only after the figures reached are written.
  if (Result.Error) std::rethrow_exception(Result.Error);
  if (Result.Status == TTeachStatus::Taught && Net.TestPatternCount() > 0) Net.TestNetwork();
}

}  // namespace qv
