// One group of batch jobs taught in lock step, one job per lane, and the entry to the
// kernels compiled for each vector unit. Used by BatchTeach.cpp and BatchKernels.cpp only.
#pragma once

#include <atomic>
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

/// Teaches Group on Width (a unit this processor has); the group has GroupLanes lanes.
void TeachGroup(TVectorWidth Width, const TBatchGroup& Group, const TBatchControl& Control);

/// The lanes of AVX-512 groups of few jobs.
inline constexpr std::size_t NarrowAvx512Lanes = 8;

/// The lanes of a group on Width that holds the next Jobs jobs of a batch (all of them when
/// they fit): LanesOf(Width), or fewer on AVX-512 for a few jobs.
int GroupLanes(TVectorWidth Width, std::size_t Jobs);

/// The first epoch a job teaches: 1 when it starts from drawn weights.
inline int StartEpoch(const TTeachJob& Job) { return Job.Weights.empty() ? 1 : Job.FirstEpoch; }

}  // namespace qv::detail
