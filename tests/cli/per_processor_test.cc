/*
 * Checks how runs pinned to single processors are compared and printed. OneRun builds a run with
 * one worker, and the tests pass such runs to the spread functions or to PerProcessorRow and
 * compare exact text, so column widths count too.
 */
#include "cli/per_processor.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvrane {
namespace {

ProcessorRun OneRun(int processor, int32_t score, std::vector<ProcessorShare> where = {}) {
  ProcessorRun run;
  run.processor = processor;
  run.score = score;
  run.report.workers.resize(1);
  // The worker's total is the sum of its shares, so PinnedShare can be worked out by hand: of 100
  // + 300 = 400 transforms, the 300 on processor 3 give 0.75.
  int32_t transforms = 0;
  for (const ProcessorShare& share : where) transforms += share.transforms;
  run.report.workers[0].transforms = transforms;
  run.report.workers[0].processors = std::move(where);
  run.report.workers[0].cpu_share = 0.99;
  return run;
}

TEST(PerProcessor, SpreadBetweenFastestAndSlowest) {
  const std::vector<ProcessorRun> runs = {OneRun(0, 8800), OneRun(1, 10560), OneRun(2, 9000)};
  const ProcessorSpread spread = SpreadOf(runs);
  EXPECT_EQ(spread.fastest, 1u);
  EXPECT_EQ(spread.slowest, 0u);
  // (10560 - 8800) / 8800 = 0.2: the slowest score is the base.
  EXPECT_DOUBLE_EQ(spread.percent, 20.0);
  EXPECT_EQ(PerProcessorSpreadLine(runs),
            "Spread: 20.0% (fastest: processor 1, 10560; slowest: processor 0, 8800)\n");
  // A single run has nothing to be compared with, so no line is printed.
  EXPECT_EQ(PerProcessorSpreadLine({OneRun(0, 8800)}), "");
  EXPECT_DOUBLE_EQ(SpreadOf({OneRun(0, 0), OneRun(1, 10)}).percent,
                   0.0);  // no division by a zero score
}

TEST(PerProcessor, PinnedShareAndRows) {
  EXPECT_DOUBLE_EQ(OneRun(3, 100, {{3, 400}}).PinnedShare(), 1.0);
  EXPECT_DOUBLE_EQ(OneRun(3, 100, {{1, 100}, {3, 300}}).PinnedShare(), 0.75);
  EXPECT_DOUBLE_EQ(OneRun(3, 0).PinnedShare(), 0.0);

  ProcessorRun efficiency = OneRun(16, 6100, {{16, 10}});
  efficiency.type = CoreType::kEfficiency;
  EXPECT_EQ(PerProcessorRow(efficiency, false), "       16     6100        99%\n");
  EXPECT_EQ(PerProcessorRow(efficiency, true), "       16  efficiency      6100        99%\n");
  efficiency.report.disturbed = true;
  EXPECT_EQ(PerProcessorRow(efficiency, false), "       16     6100        99%  DISTURBED\n");
}

}  // namespace
}  // namespace kelvrane
