#include "bench/clock.h"

#include <gtest/gtest.h>

#include <time.h>

namespace kelvrane {
namespace {

TEST(MilliClock, FollowsTheFormulaAndWraps) {
  const struct {
    int64_t seconds;
    int32_t ms;
    int32_t expected;
  } kCases[] = {
      {0, 0, 0},
      {9999, 999, 9999999},
      {10000, 0, 0},                      // wraps every 10,000 s
      {1765800000, 123, 0 * 1000 + 123},  // 1765800000 mod 10000 = 0
      {1765812345, 678, 2345678},
      {-1, 500, -500},                    // remainder takes the dividend's sign
      {(int64_t{1} << 32) + 5, 0, 5000},  // only the low 32 bits count
      {int64_t{1} << 31, 0, -3648000},    // which may read as negative
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.seconds << " s " << c.ms << " ms");
    EXPECT_EQ(MilliClockAt(c.seconds, c.ms), c.expected);
  }
}

// Both bounds come from the clock the reading comes from: time() may still
// report the previous second just after clock_gettime crossed it.
TEST(MilliClock, ReadsTheSystemTime) {
  const auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return MilliClockAt(t.tv_sec, static_cast<int32_t>(t.tv_nsec / 1000000));
  };
  const int32_t before = now();
  const int32_t reading = GetMilliClock();
  const int32_t after = now();
  if (before <= after) {
    EXPECT_GE(reading, before);
    EXPECT_LE(reading, after);
  } else {  // the clock wrapped to 0 in between
    EXPECT_TRUE(reading >= before || reading <= after) << before << " " << reading << " " << after;
  }
}

}  // namespace
}  // namespace kelvrane
