/*
 * Reads the POSIX clocks and sleeps through signals.
 */
#include <time.h>

#include "common/system_clock.h"

namespace kelvrane {

int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Widened first: a 32-bit product would overflow from 3 seconds on.
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void SleepMs(int ms) {
  // 1500 ms becomes 1 s and 500000000 ns, as nanosleep takes less than a full second in
  // nanoseconds.
  timespec request{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&request, &request) != 0) {
    // Interrupted by a signal: sleep the rest.
  }
}

WallTime WallClockNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return {static_cast<int64_t>(now.tv_sec), static_cast<int32_t>(now.tv_nsec / 1000000)};
}

}  // namespace kelvrane
