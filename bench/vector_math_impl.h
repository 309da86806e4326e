// The sine and cosine of vector_math.h, written once over a vector of W
// doubles (GCC/Clang vector extensions) and instantiated per instruction set
// by vector_math.cc, vector_math_avx2.cc and vector_math_avx512.cc, and on
// 64-bit ARM inlined into the NEON loops (fft_kernels_neon.cc: two lanes, no
// fused multiply-adds, so the same bits as the scalar form).
//
// Everything here has internal linkage: each of those files is built for its
// own instruction set, and no out-of-line copy may be shared between them.
//
// Method, for |x| <= kFastRangeLimit:
// - n = x * 2/pi rounded to the nearest integer; r = x - n*pi/2 with pi/2 in
//   three parts, n times each exact for |n| < 2^15, and a rounded tail. Only
//   the third subtraction can round; it keeps its rounding error,
//   so r is a double-double hi + lo with |hi| <= pi/4 + a little, accurate to
//   far below an ulp of hi even where x lies close to a multiple of pi/2 (in
//   the signal's angles |r| is 1.4e-15 at the closest).
// - sin(r) = hi - (hi^3 (-S(hi^2)) + lo (hi^2/2 - 1)) and
//   cos(r) = w + ((1 - w - hi^2/2) + hi^4 C(hi^2) - hi lo), w = 1 - hi^2/2,
//   with S and C from vector_math_coefficients.py.
// - The quadrant n mod 4 picks sin(r), cos(r) or their negatives.
// The scalar and portable forms round every product and sum (the build
// forbids contraction); the AVX2 and AVX-512 forms fuse multiply-adds: in the
// polynomials, and in x*2/pi, which can then round to the other n where
// x*2/pi is within an ulp of a half-integer (both r are fine). In the
// reduction's steps the product is exact, so fusing changes nothing there.
// So the scalar and portable forms agree bit for bit, and so do the AVX2 and
// AVX-512 forms; between the two pairs the last bit can differ, rarely. Each
// is held to the same accuracy.
#ifndef KELVRANE_BENCH_VECTOR_MATH_IMPL_H_
#define KELVRANE_BENCH_VECTOR_MATH_IMPL_H_

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "bench/vector_math.h"

namespace kelvrane {
namespace vector_math {
namespace {

// Lanes<W>::D holds W doubles, Lanes<W>::I W unsigned 64-bit integers.
template <int W>
struct Lanes;
template <>
struct Lanes<1> {
  typedef double D __attribute__((vector_size(8)));
  typedef uint64_t I __attribute__((vector_size(8)));
};
template <>
struct Lanes<2> {
  typedef double D __attribute__((vector_size(16)));
  typedef uint64_t I __attribute__((vector_size(16)));
};
template <>
struct Lanes<4> {
  typedef double D __attribute__((vector_size(32)));
  typedef uint64_t I __attribute__((vector_size(32)));
};
template <>
struct Lanes<8> {
  typedef double D __attribute__((vector_size(64)));
  typedef uint64_t I __attribute__((vector_size(64)));
};

// pi/2 = kHalfPi1 + kHalfPi2 + kHalfPi3 + kHalfPiTail: kHalfPi1 holds the
// bits down to 2^-37, kHalfPi2 those down to 2^-53, kHalfPi3 the next 38.
constexpr double kHalfPi1 = 0x1.921fb54440000p+0;
constexpr double kHalfPi2 = 0x1.68c0000000000p-39;
constexpr double kHalfPi3 = 0x1.1a62633140000p-54;
constexpr double kHalfPiTail = 0x1.701b839a25205p-92;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// Adding 1.5 * 2^52 rounds a double below 2^51 in magnitude to an integer,
// which then sits in the low bits of the sum's representation.
constexpr double kRoundingShift = 0x1.8p52;

// sin(r) = r + r^3 (kSin0 + kSin1 z + ... + kSin6 z^6), z = r^2.
constexpr double kSin0 = -0x1.5555555555555p-3;
constexpr double kSin1 = 0x1.1111111111110p-7;
constexpr double kSin2 = -0x1.a01a01a019938p-13;
constexpr double kSin3 = 0x1.71de3a546095bp-19;
constexpr double kSin4 = -0x1.ae645412c560cp-26;
constexpr double kSin5 = 0x1.61217f0b800d5p-33;
constexpr double kSin6 = -0x1.ab17d404de5b3p-41;
// cos(r) = 1 - z/2 + z^2 (kCos0 + kCos1 z + ... + kCos5 z^5).
constexpr double kCos0 = 0x1.5555555555555p-5;
constexpr double kCos1 = -0x1.6c16c16c16967p-10;
constexpr double kCos2 = 0x1.a01a019f4eb01p-16;
constexpr double kCos3 = -0x1.27e4fa17da09ep-22;
constexpr double kCos4 = 0x1.1eeb68e93b64cp-29;
constexpr double kCos5 = -0x1.907da367a37cbp-37;

template <int W>
struct SinCos {
  using D = typename Lanes<W>::D;
  using I = typename Lanes<W>::I;

  static I Bits(D v) { return __builtin_bit_cast(I, v); }
  static D Doubles(I v) { return __builtin_bit_cast(D, v); }
  // A comparison's lanes (all ones where true) as I.
  template <typename Mask>
  static I AsMask(Mask mask) {
    return __builtin_bit_cast(I, mask);
  }
  // mask lanes are all ones or all zeros.
  static D Select(I mask, D if_set, D if_clear) {
    return Doubles((Bits(if_set) & mask) | (Bits(if_clear) & ~mask));
  }
  // a*b + c: fused in the AVX2 (built with FMA) and AVX-512 forms, the
  // product and the sum rounded separately in the others.
  static D MulAdd(D a, D b, D c) {
#if defined(__AVX512F__)
    if constexpr (W == 8) return D(_mm512_fmadd_pd(__m512d(a), __m512d(b), __m512d(c)));
#endif
#if defined(__FMA__)
    if constexpr (W == 4) return D(_mm256_fmadd_pd(__m256d(a), __m256d(b), __m256d(c)));
#endif
    return a * b + c;
  }
  // c0 + z*(c1 + z*(c2 + ...))
  static D Horner(D, double last) { return D{} + last; }
  template <typename... Rest>
  static D Horner(D z, double first, Rest... rest) {
    return MulAdd(z, Horner(z, rest...), D{} + first);
  }

  // One bit per lane of a mask, lane 0 in bit 0.
  static unsigned LaneBits(I mask) {
#if defined(__AVX512F__)
    if constexpr (W == 8) return _mm512_test_epi64_mask(__m512i(mask), __m512i(mask));
#endif
#if defined(__AVX__)
    if constexpr (W == 4) return static_cast<unsigned>(_mm256_movemask_pd(__m256d(mask)));
#endif
#if defined(__SSE2__)
    if constexpr (W == 2) return static_cast<unsigned>(_mm_movemask_pd(__m128d(mask)));
#endif
    unsigned bits = 0;
    for (int lane = 0; lane < W; ++lane) bits |= static_cast<unsigned>(mask[lane] >> 63) << lane;
    return bits;
  }
  static constexpr unsigned kAllLanes = (1u << W) - 1;

  // x - n*pi/2 = hi + lo, |hi| <= pi/4 + a little, |lo| far below |hi|;
  // n mod 4 in the low bits of quadrant.
  struct Reduction {
    D hi, lo;
    I quadrant;
  };
  static Reduction Reduce(D x) {
    const D shifted = MulAdd(x, D{} + kTwoOverPi, D{} + kRoundingShift);
    const D n = shifted - kRoundingShift;
    // The first two steps are exact: n*kHalfPi1 and n*kHalfPi2 are, x and
    // n*kHalfPi1 are close enough for an exact difference, and a and
    // n*kHalfPi2 are both multiples of 2^-53 (n is 0 unless |x| >= pi/4)
    // with a difference below 1.
    const D a = MulAdd(-n, D{} + kHalfPi1, x);
    const D b = MulAdd(-n, D{} + kHalfPi2, a);
    // The third rounds; its error is exact (Dekker's fast two-sum), as
    // either |b| >= |p3|, or b and p3 are multiples of 2^-90 below 2^-38
    // and the sum is exact and the error 0.
    const D p3 = n * -kHalfPi3;  // exact
    const D r = b + p3;
    const D error = p3 - (r - b);
    return {r, MulAdd(n, D{} - kHalfPiTail, error), Bits(shifted)};
  }

  static D SinOf(D hi, D lo, D z) {
    // The correction is formed negated and subtracted: the same result, but
    // for x = -0 (hi = -0, lo = -0) it is +0 and -0 - +0 keeps sin(-0) = -0.
    const D minus_poly = Horner(z, -kSin0, -kSin1, -kSin2, -kSin3, -kSin4, -kSin5, -kSin6);
    return hi - MulAdd(hi * z, minus_poly, lo * MulAdd(z, D{} + 0.5, D{} - 1.0));
  }

  static D CosOf(D hi, D lo, D z) {
    const D poly = Horner(z, kCos0, kCos1, kCos2, kCos3, kCos4, kCos5);
    const D half_z = 0.5 * z;
    const D w = 1.0 - half_z;
    return w + (((1.0 - w) - half_z) + MulAdd(z * z, poly, -(hi * lo)));
  }

  // sin(x + kQuarterTurns * pi/2) for lanes with |x| <= kFastRangeLimit.
  // Neighbouring arguments (the signal's, the window's) mostly share their
  // quadrant's parity, so a vector usually needs one polynomial only.
  template <int kQuarterTurns>
  static D Reduced(D x) {
    const Reduction reduced = Reduce(x);
    const I quadrant = reduced.quadrant + kQuarterTurns;
    const D z = reduced.hi * reduced.hi;
    const I odd = 0 - (quadrant & 1);  // all ones in quadrants 1 and 3
    const unsigned odd_lanes = LaneBits(odd);
    D result;
    if (odd_lanes == 0) {
      result = SinOf(reduced.hi, reduced.lo, z);
    } else if (odd_lanes == kAllLanes) {
      result = CosOf(reduced.hi, reduced.lo, z);
    } else {
      result = Select(odd, CosOf(reduced.hi, reduced.lo, z), SinOf(reduced.hi, reduced.lo, z));
    }
    return Doubles(Bits(result) ^ ((quadrant & 2) << 62));
  }

  // Lanes outside the range (NaN and infinities included) from the C library.
  template <int kQuarterTurns>
  static D Evaluate(D x) {
    D result = Reduced<kQuarterTurns>(x);
    const D magnitude = Doubles(Bits(x) & static_cast<uint64_t>(INT64_MAX));
    const unsigned inside = LaneBits(AsMask(magnitude <= kFastRangeLimit));
    if (inside != kAllLanes) result = FromLibrary<kQuarterTurns>(x, inside, result);
    return result;
  }

  // Out of line and cold, so that the common path needs no stack frame for
  // the library calls.
  template <int kQuarterTurns>
  [[gnu::noinline, gnu::cold]] static D FromLibrary(D x, unsigned inside, D result) {
    for (int lane = 0; lane < W; ++lane) {
      if ((inside >> lane & 1) == 0) {
        result[lane] = kQuarterTurns == 0 ? std::sin(x[lane]) : std::cos(x[lane]);
      }
    }
    return result;
  }

  template <int kQuarterTurns>
  static void Array(const double* in, double* out, int count) {
    int i = 0;
    for (; i + W <= count; i += W) {
      D x;
      __builtin_memcpy(&x, in + i, sizeof x);
      const D y = Evaluate<kQuarterTurns>(x);
      __builtin_memcpy(out + i, &y, sizeof y);
    }
    if (i < count) {
      // The tail through one padded vector; the padding lanes compute sin(0).
      D x = {};
      for (int lane = 0; i + lane < count; ++lane) x[lane] = in[i + lane];
      const D y = Evaluate<kQuarterTurns>(x);
      for (int lane = 0; i + lane < count; ++lane) out[i + lane] = y[lane];
    }
  }
};

#if defined(__AVX2__) && defined(__FMA__)
// For loops built for AVX2 and FMA: Sin4 and Cos4 of vector_math_x86.h,
// inlined into the loop (its constants then stay in registers).
inline __m256d InlineSin4(__m256d x) { return __m256d(SinCos<4>::Evaluate<0>(SinCos<4>::D(x))); }
inline __m256d InlineCos4(__m256d x) { return __m256d(SinCos<4>::Evaluate<1>(SinCos<4>::D(x))); }
#endif

#if defined(__AVX512F__)
// For loops built for AVX-512F: Sin8 and Cos8, inlined.
inline __m512d InlineSin8(__m512d x) { return __m512d(SinCos<8>::Evaluate<0>(SinCos<8>::D(x))); }
inline __m512d InlineCos8(__m512d x) { return __m512d(SinCos<8>::Evaluate<1>(SinCos<8>::D(x))); }
#endif

}  // namespace
}  // namespace vector_math
}  // namespace kelvrane

#endif  // KELVRANE_BENCH_VECTOR_MATH_IMPL_H_
