#include "bench/clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace kelvrane {
namespace {

TEST(MilliClock, FollowsTheFormulaAndWraps) {
  const struct { int64_t seconds; int32_t ms; int32_t expected; } kCases[] = {
      {0, 0, 0},
      {9999, 999, 9999999},
      {10000, 0, 0},                          // wraps every 10,000 s
      {1765800000, 123, 0 * 1000 + 123},     // 1765800000 mod 10000 = 0
      {1765812345, 678, 2345678},
      {-1, 500, -500},                        // remainder takes the dividend's sign
      {(int64_t{1} << 32) + 5, 0, 5000},      // only the low 32 bits count
      {int64_t{1} << 31, 0, -3648000},        // which may read as negative
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.seconds << " s " << c.ms << " ms");
    EXPECT_EQ(MilliClockAt(c.seconds, c.ms), c.expected);
  }
}

TEST(MilliClock, ReadsTheSystemTime) {
  const int64_t before = std::time(nullptr);
  const int32_t reading = GetMilliClock();
  const int64_t after = std::time(nullptr);
  EXPECT_GE(reading, MilliClockAt(before, 0) - (before % 10000 == 9999 ? 10000000 : 0));
  EXPECT_LE(reading, MilliClockAt(after, 999) + (after % 10000 == 0 ? 10000000 : 0));
}

}  // namespace
}  // namespace kelvrane
