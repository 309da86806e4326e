/*
 * Fills out with iteration k's samples, using the active path's loop.
 */
#include "bench/signal.h"

#include "bench/fft_kernels.h"

namespace kelvrane {

void SynthesizeSignal(int k, float* out) {
  fft_kernels::ActiveKernels().synthesize(k, out, kSignalSamples);
}

}  // namespace kelvrane
