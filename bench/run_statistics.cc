/*
 * Reduces repeated scores to a median run and a relative spread. SummarizeRuns filters out
 * disturbed runs, has SummarizeScores do the arithmetic on the rest and maps the median's index
 * back to the caller's numbering. RunsSummaryText turns the result into a sentence.
 */
#include "bench/run_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace kelvrane {

ScoreSummary SummarizeScores(const std::vector<int32_t>& scores) {
  ScoreSummary summary;
  if (scores.empty()) return summary;
  std::vector<size_t> order(scores.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Sorts indices, not scores, so the median can be traced to its run; equal scores stay in run
  // order.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return scores[a] < scores[b]; });
  // Scores 30, 10, 20, 40 give the order 1, 2, 0, 3; (4 - 1) / 2 = 1 picks run 2, score 20.
  summary.median_index = order[(order.size() - 1) / 2];
  summary.median = scores[summary.median_index];
  if (scores.size() < 2) return summary;
  double mean = 0.0;
  for (int32_t s : scores) mean += s;
  mean /= static_cast<double>(scores.size());
  // The mean is the divisor below.
  if (mean == 0.0) return summary;
  double squares = 0.0;
  for (int32_t s : scores) squares += (s - mean) * (s - mean);
  summary.coefficient_of_variation =
      std::sqrt(squares / static_cast<double>(scores.size() - 1)) / mean;
  return summary;
}

RunsSummary SummarizeRuns(const std::vector<int32_t>& scores, const std::vector<bool>& disturbed) {
  RunsSummary summary;
  std::vector<size_t> counted;
  for (size_t i = 0; i < scores.size(); ++i) {
    if (!disturbed[i]) counted.push_back(i);
  }
  summary.disturbed = scores.size() - counted.size();
  if (counted.empty()) {
    summary.all_disturbed = true;
    for (size_t i = 0; i < scores.size(); ++i) counted.push_back(i);
  }
  std::vector<int32_t> kept;
  for (size_t i : counted) kept.push_back(scores[i]);
  summary.scores = SummarizeScores(kept);
  // The index so far counts kept runs only: with runs 0 and 2 of four disturbed, counted is {1, 3}
  // and index 0 becomes run 1.
  summary.scores.median_index = counted[summary.scores.median_index];
  summary.counted = counted.size();
  return summary;
}

std::string RunsSummaryText(const RunsSummary& summary) {
  char text[160];
  const double cv = summary.scores.coefficient_of_variation * 100.0;
  const auto plural = [](size_t n) { return n == 1 ? "" : "s"; };
  if (summary.all_disturbed) {
    std::snprintf(text, sizeof text,
                  "Median score %d over all %zu run%s, every one disturbed; CV %.1f%%",
                  summary.scores.median, summary.counted, plural(summary.counted), cv);
  } else {
    std::snprintf(text, sizeof text,
                  "Median score %d over %zu undisturbed run%s, %zu disturbed left out; CV %.1f%%",
                  summary.scores.median, summary.counted, plural(summary.counted),
                  summary.disturbed, cv);
  }
  return text;
}

}  // namespace kelvrane
