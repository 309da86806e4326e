#include "bench/signal.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvrane {
namespace {

TEST(Signal, FirstIterationSamples) {
  std::vector<float> signal(kSignalSamples + 1, 7.0f);
  SynthesizeSignal(0, signal.data());
  EXPECT_EQ(signal[0], 0.0f);
  EXPECT_EQ(signal[1], 0.017452406f);
  EXPECT_EQ(signal[90], 1.0f);
  EXPECT_EQ(signal[270], -1.0f);
  // The signal's pi is the literal 3.14159265358979, about 3.2e-15 below
  // the true one: sample 180 is sin(pi - 3.2e-15), not 0 and not 1.2e-16.
  EXPECT_GT(signal[180], 3.0e-15f);
  EXPECT_LT(signal[180], 3.4e-15f);
  EXPECT_EQ(signal[kSignalSamples], 7.0f) << "wrote past the signal";
}

TEST(Signal, PeriodGrowsWithIteration) {
  std::vector<float> signal(kSignalSamples);
  SynthesizeSignal(1, signal.data());
  EXPECT_EQ(signal[90], 0.99996233f);
  // Period 362: half a period later the sine is back near 0.
  EXPECT_GT(signal[181], 3.0e-15f);
  EXPECT_LT(signal[181], 3.4e-15f);
}

}  // namespace
}  // namespace kelvrane
