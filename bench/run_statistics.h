// Summary of repeated runs.
#ifndef KELVRANE_BENCH_RUN_STATISTICS_H_
#define KELVRANE_BENCH_RUN_STATISTICS_H_

#include <cstddef>
#include <cstdint>
#include <string>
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

// Repeated runs, some of them disturbed: the summary of the undisturbed ones
// alone, or of all when every run was disturbed.
struct RunsSummary {
  ScoreSummary scores;  // median_index indexes the given runs
  size_t counted = 0;   // runs the median and CV are over
  size_t disturbed = 0;
  bool all_disturbed = false;
};

// `scores` and `disturbed` run for run; neither may be empty.
RunsSummary SummarizeRuns(const std::vector<int32_t>& scores, const std::vector<bool>& disturbed);

// "Median score 10280 over 8 undisturbed runs, 2 disturbed left out; CV 0.9%",
// or, when every run was disturbed, "Median score 8748 over all 10 runs, every
// one disturbed; CV 18.5%".
std::string RunsSummaryText(const RunsSummary& summary);

}  // namespace kelvrane

#endif  // KELVRANE_BENCH_RUN_STATISTICS_H_
