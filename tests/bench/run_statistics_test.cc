#include "bench/run_statistics.h"

#include <gtest/gtest.h>

namespace kelvrane {
namespace {

TEST(RunStatistics, MedianIsARealRunAndCvIsRelativeSpread) {
  const struct { std::vector<int32_t> scores; size_t index; int32_t median; double cv; } kCases[] = {
      {{500}, 0, 500, 0.0},
      {{3, 1, 2}, 2, 2, 0.5},
      {{40, 10, 30, 20}, 3, 20, 0.5163978},
      {{9, 11}, 0, 9, 0.1414214},
      {{0, 0, 0}, 1, 0, 0.0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - kCases));
    const ScoreSummary s = SummarizeScores(c.scores);
    EXPECT_EQ(s.median_index, c.index);
    EXPECT_EQ(s.median, c.median);
    EXPECT_NEAR(s.coefficient_of_variation, c.cv, 1e-6);
  }
}

}  // namespace
}  // namespace kelvrane
