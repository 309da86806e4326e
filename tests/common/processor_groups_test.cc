/*
 * Checks how threads are shared among processor groups, using plain lists of group sizes so that
 * no large machine is needed. SpreadOverGroups plans all the threads at once, LeastFilledGroup
 * picks the place for one more, and the remaining helpers count processors and build masks.
 */
#include "common/processor_groups.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvrane {
namespace {

struct SpreadCase {
  const char* label;
  std::vector<int> groups;  // processors per group
  int threads;
  std::vector<int> expected;  // threads per group
};

TEST(ProcessorGroupsTest, ThreadsSpreadOverEveryGroup) {
  // Shares follow group size: 30 threads over 64 and 32 processors give 30 * 64 / 96 = 20 and 10.
  // Threads may outnumber processors, but a group without processors gets none, even if that
  // leaves every thread unplaced.
  const SpreadCase cases[] = {
      {"one group of 8, all threads", {8}, 8, {8}},
      {"one group of 8, more threads than processors", {8}, 12, {12}},
      {"two groups of 48, the whole machine", {48, 48}, 96, {48, 48}},
      {"two groups of 48, an odd count starts in the first", {48, 48}, 3, {2, 1}},
      {"four groups of 64, 1024 threads asked", {64, 64, 64, 64}, 1024, {256, 256, 256, 256}},
      {"four groups of 64, one thread", {64, 64, 64, 64}, 1, {1, 0, 0, 0}},
      {"uneven groups fill in proportion", {64, 32}, 96, {64, 32}},
      {"uneven groups, a third of the threads", {64, 32}, 30, {20, 10}},
      {"an empty group gets none", {0, 16}, 4, {0, 4}},
      {"no threads", {48, 48}, 0, {0, 0}},
      {"no group with a processor", {0}, 4, {0}},
  };
  for (const SpreadCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(SpreadOverGroups(c.groups, c.threads), c.expected);
  }
}

TEST(ProcessorGroupsTest, CountsAndMasks) {
  EXPECT_EQ(TotalGroupProcessors(std::vector<int>{8}), 8);
  EXPECT_EQ(TotalGroupProcessors(std::vector<int>{48, 48}), 96);
  EXPECT_EQ(TotalGroupProcessors(std::vector<int>{64, 64, 64, 64}), 256);
  EXPECT_EQ(TotalGroupProcessors(std::vector<int>{}), 0);

  EXPECT_EQ(GroupProcessorMask(0), 0u);
  EXPECT_EQ(GroupProcessorMask(8), 0xFFu);
  EXPECT_EQ(GroupProcessorMask(48), 0xFFFF'FFFF'FFFFu);
  // A full group needs its own check, because shifting a 64-bit value by 64 is undefined in C++.
  EXPECT_EQ(GroupProcessorMask(64), ~uint64_t{0});
}

// A thread that ended frees its place: the next goes where it was.
TEST(ProcessorGroupsTest, NextThreadTakesTheFreedPlace) {
  const std::vector<int> groups = {48, 48};
  // 9 of 48 is less full than 10 of 48, so the second group is next.
  EXPECT_EQ(LeastFilledGroup(groups, std::vector<int>{10, 9}), 1);
  EXPECT_EQ(LeastFilledGroup(groups, std::vector<int>{9, 10}), 0);
  // An empty list means no threads anywhere, and the tie goes to the first group.
  EXPECT_EQ(LeastFilledGroup(groups, std::vector<int>{}), 0);
}

}  // namespace
}  // namespace kelvrane
