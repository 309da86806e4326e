// The sine benchmark's vector loops, one file per instruction set
// (sine_loops_avx2.cc, sine_loops_avx512.cc): each loop twice, the same code
// over glibc's libmvec and over our own sine, inlined as the kernels have it.
// Call a group only where the processor has its instruction set.
#ifndef KELVRANE_BENCHMARKS_SINE_LOOPS_H_
#define KELVRANE_BENCHMARKS_SINE_LOOPS_H_

namespace kelvrane {
namespace sine_loops {

constexpr int kSamples = 65536;
constexpr double kSignalPi = 3.14159265358979;
constexpr double kWindowTwoPi = 6.28318530717958;

// out[i] = float(sin((i * kSignalPi) / (k + 180))) for i < kSamples: the
// engine's signal loop (Ours), and the plain loop it had with libmvec
// (Libmvec, and OursPlain with our sine in its place).
void LibmvecSignalAvx2(int k, float* out);
void OursSignalAvx2(int k, float* out);
void OursPlainSignalAvx2(int k, float* out);
void LibmvecSignalAvx512(int k, float* out);
void OursSignalAvx512(int k, float* out);
void OursPlainSignalAvx512(int k, float* out);

// out[i] = float(0.5 cos(d (i + 1)) + 0.5), d = 2pi/kSamples, for i <
// kSamples/2: the Hann window's weights of the largest transform.
void LibmvecWindowAvx2(float* out);
void OursWindowAvx2(float* out);
void LibmvecWindowAvx512(float* out);
void OursWindowAvx512(float* out);

}  // namespace sine_loops
}  // namespace kelvrane

#endif  // KELVRANE_BENCHMARKS_SINE_LOOPS_H_
