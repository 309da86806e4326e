// Summary of repeated runs.
#ifndef KELVRANE_BENCH_RUN_STATISTICS_H_
#define KELVRANE_BENCH_RUN_STATISTICS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvrane {

struct ScoreSummary {
  // Index (into the given scores) of the median run; for an even count the
  // lower of the two middle runs, so the median is always a real run.
  size_t median_index = 0;
  int32_t median = 0;
  // Sample standard deviation over the mean; 0 for fewer than two runs or a
  // zero mean.
  double coefficient_of_variation = 0.0;
};

// `scores` must not be empty.
ScoreSummary SummarizeScores(const std::vector<int32_t>& scores);

}  // namespace kelvrane

#endif  // KELVRANE_BENCH_RUN_STATISTICS_H_
