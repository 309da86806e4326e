// The sine and cosine of vector_math.h, written once over a vector of W
// doubles (GCC/Clang vector extensions): instantiated for single values and
// arrays by vector_math.cc, vector_math_avx2.cc and vector_math_avx512.cc,
// and inlined into the kernels' loops (fft_kernels_avx2.cc,
// fft_kernels_avx512.cc, and fft_kernels_neon.cc with two lanes).
//
// Everything here has internal linkage and is inlined where it is used: each
// of those files is built for its own instruction set, and no out-of-line
// copy may be shared between them. Nothing here includes a header with
// inline library code (the C library's sin and cos are reached through the
// compiler's builtins).
//
// Method, for |x| <= kFastRangeLimit:
// - n = x * 2/pi rounded to the nearest integer; r = x - n*pi/2 as a
//   double-double hi + lo, |hi| <= pi/4 + a little, accurate to far below an
//   ulp of hi even where x lies close to a multiple of pi/2 (in the signal's
//   angles |r| is 1.4e-15 at the closest).
// - The quadrant n mod 4 picks sin(r), cos(r) or their negatives, with
//   sin(r) = r + r^3 S(z) and cos(r) = 1 - z/2 + z^2 C(z), z = hi^2, S and C
//   from vector_math_coefficients.py. A vector whose lanes all want the same
//   one (almost every vector of the signal and the window) evaluates it alone;
//   the others evaluate both and pick per lane.
// Two forms of the same method, by the arithmetic at hand:
// - Fused (the AVX2 form, built with FMA, and the AVX-512 form): every a*b + c
//   rounds once. The reduction subtracts n*pi/2 in two fused steps, the first
//   exact, and recovers the second's rounding exactly in two more; S has
//   degree 5, and cos(r) is 1 + z (-1/2 + z C).
//   The polynomials go by pairs of terms (Estrin's scheme): the loops are
//   held up by how long each value takes more than by how many operations
//   it needs, and that way is shorter.
//   Its results are within 1 ulp of the correctly rounded ones, and rounded to
//   float the same as glibc's, on every argument of the benchmark (checked
//   argument by argument in tests/bench/vector_math_test.cc).
// - Unfused (the scalar functions, the portable arrays and the NEON loops):
//   every product and sum rounds separately (the build forbids contraction).
//   The reduction takes pi/2 in three parts whose products with n are exact
//   and a rounded tail, and keeps the one rounding error by Dekker's fast
//   two-sum; S has degree 6, and cos(r) compensates the rounding of 1 - z/2.
//   The same accuracy, checked the same way.
// So the scalar and portable forms (and NEON) agree bit for bit, and so do
// the AVX2 and AVX-512 forms; between the two pairs the last bit of a double
// differs now and then.
#ifndef KELVRANE_BENCH_VECTOR_MATH_IMPL_H_
#define KELVRANE_BENCH_VECTOR_MATH_IMPL_H_

#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "bench/vector_math.h"

// The AVX-512F forms: in files built for AVX-512F, and in the tests' second
// build of those files over SIMDe's portable AVX-512 for processors without it
// (tests/bench/emulated_avx512/), which must take the same forms.
#if defined(__AVX512F__) || defined(KELVRANE_EMULATED_AVX512)
#define KELVRANE_VECTOR_MATH_AVX512 1
#endif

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

// The fused form's pi/2 = kFusedHalfPi1 + kFusedHalfPi2 + kFusedHalfPi3 +
// (below 2^-150): pi/2 rounded to double, the next 42 bits, the rest rounded.
constexpr double kFusedHalfPi1 = 0x1.921fb54442d18p+0;
constexpr double kFusedHalfPi2 = 0x1.1a62633145800p-54;
constexpr double kFusedHalfPi3 = 0x1.01b839a25204ap-96;
// The fused form's sin(r) = r + r^3 (kFusedSin0 + ... + kFusedSin5 z^5).
constexpr double kFusedSin0 = -0x1.5555555555555p-3;
constexpr double kFusedSin1 = 0x1.1111111110bb2p-7;
constexpr double kFusedSin2 = -0x1.a01a019e83aa2p-13;
constexpr double kFusedSin3 = 0x1.71de379689090p-19;
constexpr double kFusedSin4 = -0x1.ae600b01a40ccp-26;
constexpr double kFusedSin5 = 0x1.5e0b1995f429ap-33;

template <int W>
struct SinCos {
  using D = typename Lanes<W>::D;
  using I = typename Lanes<W>::I;

  [[gnu::always_inline]] static I Bits(D v) { return __builtin_bit_cast(I, v); }
  [[gnu::always_inline]] static D Doubles(I v) { return __builtin_bit_cast(D, v); }
  // A comparison's lanes (all ones where true) as I.
  template <typename Mask>
  [[gnu::always_inline]] static I AsMask(Mask mask) {
    return __builtin_bit_cast(I, mask);
  }
  // mask lanes are all ones or all zeros.
  [[gnu::always_inline]] static D Select(I mask, D if_set, D if_clear) {
    return Doubles((Bits(if_set) & mask) | (Bits(if_clear) & ~mask));
  }
  static constexpr bool kFused =
#if defined(KELVRANE_VECTOR_MATH_AVX512)
      W == 8 ||
#endif
#if defined(__FMA__)
      W == 4 ||
#endif
      false;
  // a*b + c: fused in the AVX2 (built with FMA) and AVX-512 forms, the
  // product and the sum rounded separately in the others.
  [[gnu::always_inline]] static D MulAdd(D a, D b, D c) {
#if defined(KELVRANE_VECTOR_MATH_AVX512)
    if constexpr (W == 8) return D(_mm512_fmadd_pd(__m512d(a), __m512d(b), __m512d(c)));
#endif
#if defined(__FMA__)
    if constexpr (W == 4) return D(_mm256_fmadd_pd(__m256d(a), __m256d(b), __m256d(c)));
#endif
    return a * b + c;
  }
  // c0 + z*(c1 + z*(c2 + ...))
  [[gnu::always_inline]] static D Horner(D, double last) { return D{} + last; }
  template <typename... Rest>
  [[gnu::always_inline]] static D Horner(D z, double first, Rest... rest) {
    return MulAdd(z, Horner(z, rest...), D{} + first);
  }

  // c0 + z*c1
  [[gnu::always_inline]] static D Pair(D z, double c0, double c1) {
    return MulAdd(z, D{} + c1, D{} + c0);
  }

  // One bit per lane of a mask, lane 0 in bit 0.
  [[gnu::always_inline]] static unsigned LaneBits(I mask) {
#if defined(KELVRANE_VECTOR_MATH_AVX512)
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
  // n mod 4 in the low bits of quadrant. The fused form keeps -lo in lo.
  struct Reduction {
    D hi, lo;
    I quadrant;
  };
  [[gnu::always_inline]] static Reduction Reduce(D x) {
    if constexpr (kFused) return ReduceFused(x);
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

  // Fused, for |n| < 2^11 (|x| <= kFastRangeLimit):
  // - a = x - n*kFusedHalfPi1 is exact: the product is exact inside the
  //   fused step, and the difference is a multiple of 2^-52 (of 2^-53 when
  //   |x| < 1) below 1 in magnitude.
  // - hi = a - n*kFusedHalfPi2 rounds once. n*kFusedHalfPi2 is a multiple of
  //   2^-95 with at most 53 bits, below 2^-43 in magnitude: where |hi| <
  //   2^-42 the difference is exact, and elsewhere hi - a is a multiple of
  //   ulp(hi) below 2^53 of them. Either way hi - a is exact, and so is its
  //   sum with n*kFusedHalfPi2, minus the rounding error.
  // - n*kFusedHalfPi3 is the rest, far below an ulp of any hi but 0.
  [[gnu::always_inline]] static Reduction ReduceFused(D x) {
    const D shifted = MulAdd(x, D{} + kTwoOverPi, D{} + kRoundingShift);
    const D n = shifted - kRoundingShift;
    const D a = MulAdd(n, D{} - kFusedHalfPi1, x);
    const D hi = MulAdd(n, D{} - kFusedHalfPi2, a);
    const D minus_error = MulAdd(n, D{} + kFusedHalfPi2, hi - a);
    return {hi, MulAdd(n, D{} + kFusedHalfPi3, minus_error), Bits(shifted)};
  }

  // sin(hi - minus_lo) = hi + hi^3 S(z) - minus_lo, the correction formed
  // negated so that sin(-0) stays -0. (Leaving out minus_lo's factor
  // cos(hi) costs at most 0.16 ulp of hi.)
  [[gnu::always_inline]] static D SinOfFused(D hi, D minus_lo, D z) {
    const D z2 = z * z;
    const D minus_poly =
        MulAdd(z2, MulAdd(z2, Pair(z, -kFusedSin4, -kFusedSin5), Pair(z, -kFusedSin2, -kFusedSin3)),
               Pair(z, -kFusedSin0, -kFusedSin1));
    return hi - MulAdd(hi * z, minus_poly, minus_lo);
  }

  // cos(hi - minus_lo) = 1 + z (-1/2 + z C(z)) + hi minus_lo; the
  // correction is at most 0.31, so its roundings stay below half an ulp.
  [[gnu::always_inline]] static D CosOfFused(D hi, D minus_lo, D z) {
    const D z2 = z * z;
    const D low = MulAdd(z2, Pair(z, kCos1, kCos2), Pair(z, -0.5, kCos0));
    const D high = MulAdd(z2, D{} + kCos5, Pair(z, kCos3, kCos4));
    const D poly = MulAdd(z2 * z2, high, low);
    return 1.0 + MulAdd(z, poly, hi * minus_lo);
  }

  [[gnu::always_inline]] static D SinOf(D hi, D lo, D z) {
    if constexpr (kFused) return SinOfFused(hi, lo, z);
    // The correction is formed negated and subtracted: the same result, but
    // for x = -0 (hi = -0, lo = -0) it is +0 and -0 - +0 keeps sin(-0) = -0.
    const D minus_poly = Horner(z, -kSin0, -kSin1, -kSin2, -kSin3, -kSin4, -kSin5, -kSin6);
    return hi - MulAdd(hi * z, minus_poly, lo * MulAdd(z, D{} + 0.5, D{} - 1.0));
  }

  [[gnu::always_inline]] static D CosOf(D hi, D lo, D z) {
    if constexpr (kFused) return CosOfFused(hi, lo, z);
    const D poly = Horner(z, kCos0, kCos1, kCos2, kCos3, kCos4, kCos5);
    const D half_z = 0.5 * z;
    const D w = 1.0 - half_z;
    return w + (((1.0 - w) - half_z) + MulAdd(z * z, poly, -(hi * lo)));
  }

  // sin(x + kQuarterTurns * pi/2) in two steps: Prepare reduces x and makes
  // the test, Finish evaluates. Neighbouring arguments (the signal's, the
  // window's) mostly share their quadrant's parity, so one test (all lanes in
  // range, all of one parity) lets a vector take one polynomial only. Where
  // the parity changes (twice a period of the signal) the branch on it is
  // mispredicted, and the later the processor finds out the more work it
  // throws away: a loop that prepares the next vector before it finishes
  // this one (Synthesize) has the outcome ready by then. Lanes outside the
  // range (infinities included) come from the C library; NaN comes through
  // the arithmetic as NaN.
  struct Prepared {
    D x, hi, lo, z;
    I quadrant;
    unsigned lanes, outside;
  };
  template <int kQuarterTurns>
  [[gnu::always_inline]] static Prepared Prepare(D x) {
    const Reduction reduced = Reduce(x);
    const I quadrant = reduced.quadrant + kQuarterTurns;
    const D magnitude = Doubles(Bits(x) & static_cast<uint64_t>(INT64_MAX));
    const unsigned outside = LaneBits(AsMask(magnitude > kFastRangeLimit));
    // The top bit of each lane set in quadrants 1 and 3.
    const unsigned lanes = LaneBits(quadrant << 63) | outside << W;
    return {x, reduced.hi, reduced.lo, reduced.hi * reduced.hi, quadrant, lanes, outside};
  }
  template <int kQuarterTurns>
  [[gnu::always_inline]] static D Finish(const Prepared& p) {
    // The sign is bit 1 of the quadrant, moved to the top (bit 0, next to it,
    // is known in the two common cases).
    D result;
    if (p.lanes == 0) {
      result = Doubles(Bits(SinOf(p.hi, p.lo, p.z)) ^ p.quadrant << 62);
    } else if (p.lanes == kAllLanes) {
      result = Doubles(Bits(CosOf(p.hi, p.lo, p.z)) ^ (p.quadrant - 1) << 62);
    } else [[unlikely]] {
      const I odd = 0 - (p.quadrant & 1);
      result = Select(odd, CosOf(p.hi, p.lo, p.z), SinOf(p.hi, p.lo, p.z));
      result = Doubles(Bits(result) ^ ((p.quadrant & 2) << 62));
    }
    if (p.outside != 0) result = FromLibrary<kQuarterTurns>(p.x, p.outside, result);
    return result;
  }
  template <int kQuarterTurns>
  [[gnu::always_inline]] static D Evaluate(D x) {
    return Finish<kQuarterTurns>(Prepare<kQuarterTurns>(x));
  }

  // Out of line and cold, so that the common path needs no stack frame for
  // the library calls.
  template <int kQuarterTurns>
  [[gnu::noinline, gnu::cold]] static D FromLibrary(D x, unsigned outside, D result) {
    for (int lane = 0; lane < W; ++lane) {
      if ((outside >> lane & 1) != 0) {
        result[lane] = kQuarterTurns == 0 ? __builtin_sin(x[lane]) : __builtin_cos(x[lane]);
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

// The compiler's own vector of W doubles of the instruction set a file is
// built for (a member, not a template argument: that would drop its
// attributes).
template <int W>
struct IntrinsicVector;
#if defined(__AVX2__) && defined(__FMA__)
template <>
struct IntrinsicVector<4> {
  using Type = __m256d;
};
#endif
#if defined(KELVRANE_VECTOR_MATH_AVX512)
template <>
struct IntrinsicVector<8> {
  using Type = __m512d;
};
#endif

// The register forms for loops built for AVX2 and FMA (W = 4) or AVX-512F
// (W = 8), always inlined: no vector crosses a call (the Windows x64
// convention would pass it through memory), and the constants stay in
// registers across the loop. A loop may also split the sine in two
// (PrepareSin for the next vector before FinishSin for this one): see
// SinCos::Prepared.
template <int W>
struct Registers {
  using X = typename IntrinsicVector<W>::Type;
  using D = typename SinCos<W>::D;
  using Prepared = typename SinCos<W>::Prepared;
  [[gnu::always_inline]] static Prepared PrepareSin(X x) {
    return SinCos<W>::template Prepare<0>(D(x));
  }
  [[gnu::always_inline]] static X FinishSin(const Prepared& prepared) {
    return X(SinCos<W>::template Finish<0>(prepared));
  }
  [[gnu::always_inline]] static X Sin(X x) { return FinishSin(PrepareSin(x)); }
  [[gnu::always_inline]] static X Cos(X x) { return X(SinCos<W>::template Evaluate<1>(D(x))); }
};
using Avx2Registers = Registers<4>;
using Avx512Registers = Registers<8>;

}  // namespace
}  // namespace vector_math
}  // namespace kelvrane

#endif  // KELVRANE_BENCH_VECTOR_MATH_IMPL_H_
