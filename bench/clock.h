// Clocks of a benchmark run.
#ifndef KELVRANE_BENCH_CLOCK_H_
#define KELVRANE_BENCH_CLOCK_H_

#include <cstdint>

namespace kelvrane {

// The historical millisecond clock: (whole seconds since 1970 mod 10000) *
// 1000 + milliseconds, from the system time, in 32-bit signed arithmetic.
// It wraps to 0 every 10,000 s and jumps with the system time, so a run is
// timed on RunClock instead; this stays for callers that show or compare it.
int32_t GetMilliClock();
// The same from a given time (seconds since 1970, milliseconds 0..999).
int32_t MilliClockAt(int64_t seconds, int32_t milliseconds);

// Where a run takes its time from. The default reads the monotonic clock and
// really sleeps; tests replace it. Called only on the controller's thread.
class RunClock {
 public:
  virtual ~RunClock() = default;
  // Milliseconds on a clock that never jumps or wraps.
  virtual int64_t NowMs() = 0;
  virtual void SleepMs(int ms) = 0;
  // The processor's cycle counter (see common/tsc.h).
  virtual uint64_t ReadCounter() = 0;
};

// The process-wide real clock. Thread-safe; never destroyed.
RunClock& SystemRunClock();

}  // namespace kelvrane

#endif  // KELVRANE_BENCH_CLOCK_H_
