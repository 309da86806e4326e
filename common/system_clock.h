// The system's clocks and sleep, for the benchmark run and the clock
// estimate. One implementation per operating system (system_clock_posix.cc,
// system_clock_windows.cc), chosen by the build. Safe from any thread.
#ifndef KELVRANE_COMMON_SYSTEM_CLOCK_H_
#define KELVRANE_COMMON_SYSTEM_CLOCK_H_

#include <cstdint>

namespace kelvrane {

// Nanoseconds on a clock that never jumps or wraps (its origin is arbitrary).
int64_t MonotonicNs();

// Sleeps at least `ms` milliseconds, even when interrupted.
void SleepMs(int ms);

// The calendar time: whole seconds since 1970-01-01 UTC, milliseconds 0..999.
struct WallTime {
  int64_t seconds;
  int32_t milliseconds;
};
WallTime WallClockNow();

}  // namespace kelvrane

#endif  // KELVRANE_COMMON_SYSTEM_CLOCK_H_
