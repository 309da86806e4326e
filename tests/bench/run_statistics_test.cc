/*
 * Feeds fixed score lists to SummarizeScores and SummarizeRuns and compares the results with
 * values worked out by hand. The first test covers the plain median and spread; the second adds a
 * disturbed flag per run and also checks the sentence that RunsSummaryText makes from the summary.
 */
#include "bench/run_statistics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvrane {
namespace {

TEST(RunStatistics, MedianIsARealRunAndCvIsRelativeSpread) {
  const struct {
    std::vector<int32_t> scores;
    // An even count takes the lower middle score, so 40, 10, 30, 20 gives 20 at index 3, never an
    // average.
    size_t index;
    int32_t median;
    // Sample standard deviation (divisor count - 1) over the mean: 9 and 11 give 1.414 / 10. All
    // zeros must give 0, not 0 / 0.
    double cv;
  } kCases[] = {
      {{500}, 0, 500, 0.0},       {{3, 1, 2}, 2, 2, 0.5}, {{40, 10, 30, 20}, 3, 20, 0.5163978},
      {{9, 11}, 0, 9, 0.1414214}, {{0, 0, 0}, 1, 0, 0.0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - kCases));
    const ScoreSummary s = SummarizeScores(c.scores);
    EXPECT_EQ(s.median_index, c.index);
    EXPECT_EQ(s.median, c.median);
    EXPECT_NEAR(s.coefficient_of_variation, c.cv, 1e-6);
  }
}

TEST(RunStatistics, DisturbedRunsAreLeftOutUnlessAllAre) {
  const struct {
    const char* name;
    std::vector<int32_t> scores;
    std::vector<bool> disturbed;
    // Position in the full list, disturbed runs included: 10280 stays at 2 although run 1 is left
    // out.
    size_t index;
    const char* text;
  } kCases[] = {
      {"none disturbed",
       {10300, 10200, 10280},
       {false, false, false},
       2,
       "Median score 10280 over 3 undisturbed runs, 0 disturbed left out; CV 0.5%"},
      {"low ones disturbed",
       {10300, 1584, 10280, 5000, 10250},
       {false, true, false, true, false},
       2,
       "Median score 10280 over 3 undisturbed runs, 2 disturbed left out; CV 0.2%"},
      {"one left",
       {9000, 10300},
       {true, false},
       1,
       "Median score 10300 over 1 undisturbed run, 1 disturbed left out; CV 0.0%"},
      {"all disturbed",
       {8748, 1584, 9000},
       {true, true, true},
       0,
       "Median score 8748 over all 3 runs, every one disturbed; CV 65.3%"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const RunsSummary summary = SummarizeRuns(c.scores, c.disturbed);
    EXPECT_EQ(summary.scores.median_index, c.index);
    EXPECT_EQ(summary.scores.median, c.scores[c.index]);
    EXPECT_EQ(RunsSummaryText(summary), c.text);
  }
}

}  // namespace
}  // namespace kelvrane
