// Double-precision sine and cosine of our own, for the benchmark's angles:
// the signal's (i*pi)/(k+180), up to about 1144, and the window's and the
// twiddle tables' angles in (-2*pi, 2*pi). They stand in where the C library
// has no vector sine (libmvec is glibc-only; the NEON path takes ours on every
// system) or a scalar one that misses the correctly rounded result too often
// (mingw's goes through the x87 unit).
//
// Accuracy, measured against glibc over every signal angle of iterations
// 0 .. 399 and every window and twiddle angle (tests/bench/vector_math_test):
// each result rounded to float equals the correctly rounded sine or cosine
// rounded to float, and the double results are within one ulp of it.
//
// Range: arguments with |x| <= kFastRangeLimit are reduced and evaluated
// here. Larger ones, infinities and NaN are handed to std::sin/std::cos lane
// by lane, so every double has a result and an out-of-range lane costs a
// library call; the benchmark never passes one.
//
// The scalar functions and the portable arrays give the same results bit for
// bit; so do the AVX2 and AVX-512 forms, which fuse multiply-adds and can
// differ from the first two in the last bit. sin(-0) is -0.
#ifndef KELVRANE_BENCH_VECTOR_MATH_H_
#define KELVRANE_BENCH_VECTOR_MATH_H_

namespace kelvrane {
namespace vector_math {

// 2^15: the reduction's multiples of pi/2 stay exact below 2^15 of them.
constexpr double kFastRangeLimit = 32768.0;

double Sin(double x);
double Cos(double x);

// out[i] = Sin(in[i]) or Cos(in[i]) for i in [0, count); `in` and `out` may
// be the same array, and neither needs any alignment.
void SinArray(const double* in, double* out, int count);
void CosArray(const double* in, double* out, int count);

#if defined(__x86_64__) || defined(_M_X64)
// The same with AVX2 and FMA (4 doubles a step) and AVX-512F (8 doubles a
// step). Call them only on processors that have those instruction sets. The
// register forms for AVX loops are in vector_math_x86.h.
void SinArrayAvx2(const double* in, double* out, int count);
void CosArrayAvx2(const double* in, double* out, int count);
void SinArrayAvx512(const double* in, double* out, int count);
void CosArrayAvx512(const double* in, double* out, int count);
#endif

}  // namespace vector_math
}  // namespace kelvrane

#endif  // KELVRANE_BENCH_VECTOR_MATH_H_
