// The test signal that a benchmark worker transforms.
#ifndef KELVRANE_BENCH_SIGNAL_H_
#define KELVRANE_BENCH_SIGNAL_H_

namespace kelvrane {

constexpr int kSignalSamples = 65536;

// Writes the signal of iteration k into out[0 .. kSignalSamples-1]:
// out[i] = sin((i * 3.14159265358979) / (k + 180.0)), the product, quotient
// and sine in double precision, each sample rounded once to float. Its period
// is 2*(k+180) samples, so no two iterations of a worker see the same signal.
void SynthesizeSignal(int k, float* out);

}  // namespace kelvrane

#endif  // KELVRANE_BENCH_SIGNAL_H_
