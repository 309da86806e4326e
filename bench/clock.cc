/*
 * Derives a wrapping millisecond value from the system time, and separately builds the run clock
 * on the monotonic clock, a real sleep and the cycle counter.
 */
#include "bench/clock.h"

#include "common/system_clock.h"
#include "common/tsc.h"

namespace kelvrane {

int32_t MilliClockAt(int64_t seconds, int32_t milliseconds) {
  // The low 32 bits of the seconds, as the historical clock took them.
  const auto low = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(seconds)));
  // 1700012345 s and 678 ms give 2345 * 1000 + 678 = 2345678; taking the remainder first keeps the
  // product within 32 bits.
  return (low % 10000) * 1000 + milliseconds;
}

int32_t GetMilliClock() {
  const WallTime now = WallClockNow();
  return MilliClockAt(now.seconds, now.milliseconds);
}

namespace {

class MonotonicRunClock final : public RunClock {
 public:
  int64_t NowMs() override { return MonotonicNs() / 1000000; }

  void SleepMs(int ms) override { kelvrane::SleepMs(ms); }

  uint64_t ReadCounter() override { return ReadTimeStampCounter(); }
};

}  // namespace

RunClock& SystemRunClock() {
  // Kept on the heap without a delete, so code that runs during static destruction can still use
  // it.
  static MonotonicRunClock* clock = new MonotonicRunClock();
  return *clock;
}

}  // namespace kelvrane
