/*
 * Adds the transforms of all workers into one run-wide tally per core type, then tests the tally's
 * shares against a one-percent limit.
 */
#include "bench/core_mixing.h"

#include <algorithm>
#include <cstdint>

namespace kelvrane {
namespace {

struct KindCounts {
  int64_t performance = 0;
  int64_t efficiency = 0;
  int64_t all = 0;
};

KindCounts CountByKind(const std::vector<ProcessorShare>& shares, const ProcessorCoreTypes& types,
                       KindCounts sum) {
  for (const ProcessorShare& share : shares) {
    sum.all += share.transforms;
    switch (types.Of(share.processor)) {
      case CoreType::kPerformance:
        sum.performance += share.transforms;
        break;
      case CoreType::kEfficiency:
        sum.efficiency += share.transforms;
        break;
      // These transforms still count in `all`, so they lower the share of both known types.
      case CoreType::kUnknown:
        break;
    }
  }
  return sum;
}

// Without the test for `all > 0`, a run with no transforms would pass, as 0 >= 0.
bool AtLeastMixedShare(int64_t part, int64_t all) {
  return all > 0 && static_cast<double>(part) >= kMinMixedShare * static_cast<double>(all);
}

}  // namespace

bool MixedCoreTypes(const std::vector<std::vector<ProcessorShare>>& workers,
                    const ProcessorCoreTypes& types) {
  if (!types.Mixed() || workers.empty()) return false;
  KindCounts run;
  for (const auto& worker : workers) run = CountByKind(worker, types, run);
  // The smaller count decides for both types: 970 and 30 of 1000 pass, since 30 reaches the limit
  // of 10.
  if (workers.size() == 1 && AtLeastMixedShare(std::min(run.performance, run.efficiency), run.all))
    return true;
  const bool fewer_than_performance_cores =
      static_cast<int64_t>(workers.size()) < types.performance_cores;
  return fewer_than_performance_cores && AtLeastMixedShare(run.efficiency, run.all);
}

}  // namespace kelvrane
