#include "bench/clock.h"

#include <time.h>

#include "common/tsc.h"

namespace kelvrane {

int32_t MilliClockAt(int64_t seconds, int32_t milliseconds) {
  // The low 32 bits of the seconds, as the historical clock took them.
  const auto low = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(seconds)));
  return (low % 10000) * 1000 + milliseconds;
}

int32_t GetMilliClock() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return MilliClockAt(now.tv_sec, static_cast<int32_t>(now.tv_nsec / 1000000));
}

namespace {

class MonotonicRunClock final : public RunClock {
 public:
  int64_t NowMs() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  }

  void SleepMs(int ms) override {
    timespec request{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&request, &request) != 0) {
      // Interrupted by a signal: sleep the rest.
    }
  }

  uint64_t ReadCounter() override { return ReadTimeStampCounter(); }
};

}  // namespace

RunClock& SystemRunClock() {
  static MonotonicRunClock* clock = new MonotonicRunClock();
  return *clock;
}

}  // namespace kelvrane
