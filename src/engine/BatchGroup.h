// One group of batch jobs taught in lock step, one job per lane, and the entry to the
// kernels compiled for each vector unit. Used by BatchTeach.cpp and BatchKernels.cpp only.
#pragma once

#include <atomic>
#include <span>
#include <stop_token>
#include <vector>

#include "engine/BatchTeach.h"

namespace qv::detail {

struct TBatchGroup {
  // One job per lane; lanes beyond the real jobs repeat the last one and give no result.
  std::vector<const TTeachJob*> Jobs;
  std::vector<TTeachResult*> Results;  // one per real job
  int PatternCount = 0;                // shared by every job of the group
  int FirstEpoch = 1;                  // shared: the epoch teaching starts at
  int EpochCount = 0;                  // shared
};

struct TBatchControl {
  std::stop_token Stop;
  std::atomic<long long>* EpochsDone;
};

/// A kernel's lanes and the time it takes for a group, against the unit's widest kernel.
struct TGroupShape {
  int Lanes;
  double Cost;
};

/// The kernels of Width (a unit this processor has), the widest first.
std::span<const TGroupShape> GroupShapes(TVectorWidth Width);

/// One group of a plan: Jobs jobs of kind Kind from its member First on, in Lanes lanes.
struct TPlannedGroup {
  int Kind;
  int First;
  int Jobs;
  int Lanes;
  double Cost;  // the group's time: its kernel's cost times the presentations of a lane
};

/// Groups of Width's kernels for Counts[k] jobs of kind k, each Presentations[k] long, that
/// Threads threads finish soonest: the longest kind first, each in the mix of shapes (up to
/// a few narrower groups a thread, the widest for the rest, no lanes a group could spare)
/// that ends soonest beside the groups already planned, then the one with the least work (so
/// that a few jobs of one kind take both cores, and the last group does not run alone). The
/// longest groups come first.
std::vector<TPlannedGroup> PlanGroups(TVectorWidth Width, std::span<const int> Counts,
                                      std::span<const double> Presentations, int Threads);

/// The exponential of each X as the kernels of Width (a unit this processor has) take it.
std::vector<double> LaneExpOn(TVectorWidth Width, std::span<const double> X);

/// Teaches Group on Width; the group holds as many jobs as one of Width's kernels has lanes.
void TeachGroup(TVectorWidth Width, const TBatchGroup& Group, const TBatchControl& Control);

/// The first epoch a job teaches: 1 when it starts from drawn weights.
inline int StartEpoch(const TTeachJob& Job) { return Job.Weights.empty() ? 1 : Job.FirstEpoch; }

}  // namespace qv::detail
