// Double-precision sine and cosine of our own, for the benchmark's angles:
// the signal's (i*pi)/(k+180), up to about 1144, and the window's and the
// twiddle tables' angles in (-2*pi, 2*pi). Every vector path of the engine
// (AVX2, AVX-512, NEON) takes the signal's sines and the window's cosines
// from here, inlined into its loops (vector_math_impl.h), on every system:
// Linux and Windows compute the same signal with the same code. Where the C
// library's scalar sine can't be trusted (mingw's goes through the x87 unit)
// the scalar paths take ours too (scalar_sine.h).
//
// Accuracy, measured against glibc over every signal angle of iterations
// 0 .. 399 and every window and twiddle angle (tests/bench/vector_math_test):
// each result rounded to float equals the correctly rounded sine or cosine
// rounded to float, and the double results are within one ulp of it.
//
// Range: arguments with |x| <= kFastRangeLimit are reduced and evaluated
// here. Larger ones and infinities are handed to the C library's sin and cos
// lane by lane, so every double has a result and an out-of-range lane costs
// a library call; the benchmark never passes one. NaN gives NaN.
//
// The scalar functions and the portable arrays give the same results bit for
// bit; so do the AVX2 and AVX-512 forms, which fuse multiply-adds and can
// differ from the first two in the last bit. sin(-0) is -0.
#ifndef KELVRANE_BENCH_VECTOR_MATH_H_
#define KELVRANE_BENCH_VECTOR_MATH_H_

namespace kelvrane {
namespace vector_math {

// 2^11: the fused reduction is exact for fewer than 2^11 multiples of pi/2
// (vector_math_impl.h); the signal's angles stay below 1144.
constexpr double kFastRangeLimit = 2048.0;

double Sin(double x);
double Cos(double x);

// out[i] = Sin(in[i]) or Cos(in[i]) for i in [0, count); `in` and `out` may
// be the same array, and neither needs any alignment.
void SinArray(const double* in, double* out, int count);
void CosArray(const double* in, double* out, int count);

#if defined(__x86_64__) || defined(_M_X64)
// The same with AVX2 and FMA (4 doubles a step) and AVX-512F (8 doubles a
// step). Call them only on processors that have those instruction sets.
void SinArrayAvx2(const double* in, double* out, int count);
void CosArrayAvx2(const double* in, double* out, int count);
void SinArrayAvx512(const double* in, double* out, int count);
void CosArrayAvx512(const double* in, double* out, int count);
#endif

}  // namespace vector_math
}  // namespace kelvrane

#endif  // KELVRANE_BENCH_VECTOR_MATH_H_
