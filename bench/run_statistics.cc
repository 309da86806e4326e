#include "bench/run_statistics.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kelvrane {

ScoreSummary SummarizeScores(const std::vector<int32_t>& scores) {
  ScoreSummary summary;
  if (scores.empty()) return summary;
  std::vector<size_t> order(scores.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return scores[a] < scores[b]; });
  summary.median_index = order[(order.size() - 1) / 2];
  summary.median = scores[summary.median_index];
  if (scores.size() < 2) return summary;
  double mean = 0.0;
  for (int32_t s : scores) mean += s;
  mean /= static_cast<double>(scores.size());
  if (mean == 0.0) return summary;
  double squares = 0.0;
  for (int32_t s : scores) squares += (s - mean) * (s - mean);
  summary.coefficient_of_variation = std::sqrt(squares / static_cast<double>(scores.size() - 1)) / mean;
  return summary;
}

}  // namespace kelvrane
