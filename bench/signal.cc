#include "bench/signal.h"

#include <cmath>

namespace kelvrane {

void SynthesizeSignal(int k, float* out) {
  constexpr double kPi = 3.14159265358979;  // as written, not M_PI
  const double denominator = k + 180.0;
  for (int i = 0; i < kSignalSamples; ++i) {
    out[i] = static_cast<float>(std::sin((i * kPi) / denominator));
  }
}

}  // namespace kelvrane
