// The AVX2 loops (built with AVX2 and FMA code generation; run only when
// KernelPathSupported(kAvx2)). Like the AVX-512 file, it includes no header
// with inline library code. Lane for lane the same operations as the
// portable loops.
// GCC 12's AVX-512 headers trip -Wuninitialized in their own "undefined
// vector" helpers; the warning is about the header, not this code.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#pragma GCC diagnostic pop

#include <cstdint>

#include "bench/fft_kernels.h"

// glibc's vector sine and cosine (libmvec), 4 doubles at a time.
#if KELVRANE_HAVE_LIBMVEC
extern "C" __m256d _ZGVdN4v_sin(__m256d);
extern "C" __m256d _ZGVdN4v_cos(__m256d);
#define KELVRANE_VECTOR_SIN _ZGVdN4v_sin
#define KELVRANE_VECTOR_COS _ZGVdN4v_cos
#else
// Without libmvec, lane by lane with the scalar functions (the builtins call
// the C library's sin and cos; no header with inline code is needed).
static inline __m256d KelvraneLanewiseSin(__m256d x) {
  alignas(64) double lanes[4];
  _mm256_store_pd(lanes, x);
  for (double& lane : lanes) lane = __builtin_sin(lane);
  return _mm256_load_pd(lanes);
}
static inline __m256d KelvraneLanewiseCos(__m256d x) {
  alignas(64) double lanes[4];
  _mm256_store_pd(lanes, x);
  for (double& lane : lanes) lane = __builtin_cos(lane);
  return _mm256_load_pd(lanes);
}
#define KELVRANE_VECTOR_SIN KelvraneLanewiseSin
#define KELVRANE_VECTOR_COS KelvraneLanewiseCos
#endif

// The register-blocked loops keep their vectors in registers only when these
// helpers are inlined into them; GCC does not always do so by itself.
#define KELVRANE_INLINE inline __attribute__((always_inline))

namespace kelvrane {
namespace fft_kernels {
namespace {

void Synthesize(int k, float* out, int count) {
  const double denominator = k + 180.0;
  const __m256d pi = _mm256_set1_pd(kPi);
  const __m256d divisor = _mm256_set1_pd(denominator);
  const __m256d four = _mm256_set1_pd(4.0);
  __m256d index = _mm256_setr_pd(0, 1, 2, 3);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m256d angle = _mm256_div_pd(_mm256_mul_pd(index, pi), divisor);
    _mm_storeu_ps(out + i, _mm256_cvtpd_ps(KELVRANE_VECTOR_SIN(angle)));
    index = _mm256_add_pd(index, four);
  }
  SynthesizeRange(denominator, out, i, count);
}

template <int kType>
__m256d WindowWeights(__m256d index, __m256d d, __m256d two_d, __m256d step) {
  if constexpr (kType == 0) {
    const __m256d half = _mm256_set1_pd(0.5);
    return _mm256_add_pd(_mm256_mul_pd(KELVRANE_VECTOR_COS(_mm256_mul_pd(d, index)), half), half);
  } else if constexpr (kType == 1) {
    return _mm256_add_pd(
        _mm256_mul_pd(KELVRANE_VECTOR_COS(_mm256_mul_pd(d, index)), _mm256_set1_pd(0.46)),
        _mm256_set1_pd(0.54));
  } else if constexpr (kType == 2) {
    const __m256d first = _mm256_add_pd(
        _mm256_mul_pd(KELVRANE_VECTOR_COS(_mm256_mul_pd(d, index)), _mm256_set1_pd(0.5)),
        _mm256_set1_pd(0.42));
    const __m256d second =
        _mm256_mul_pd(KELVRANE_VECTOR_COS(_mm256_mul_pd(two_d, index)), _mm256_set1_pd(0.08));
    return _mm256_add_pd(first, second);
  } else {
    return _mm256_sub_pd(_mm256_set1_pd(1.0), _mm256_mul_pd(index, step));
  }
}

template <int kType>
void WindowOf(float* samples, int n) {
  const int h = n / 2;
  const double d = kTwoPi / n;
  const __m256d vd = _mm256_set1_pd(d);
  const __m256d two_d = _mm256_set1_pd(d + d);
  const __m256d step = _mm256_set1_pd(2.0 / n);
  const __m256d four = _mm256_set1_pd(4.0);
  __m256d index = _mm256_setr_pd(1, 2, 3, 4);
  int i = 1;
  for (; i + 4 <= h; i += 4) {
    const __m128 weights = _mm256_cvtpd_ps(WindowWeights<kType>(index, vd, two_d, step));
    // Lane p weights sample h+i-1+p upwards and sample h-i-p downwards.
    float* upper = samples + h + i - 1;
    _mm_storeu_ps(upper, _mm_mul_ps(_mm_loadu_ps(upper), weights));
    float* lower = samples + h - i - 3;
    _mm_storeu_ps(lower, _mm_mul_ps(_mm_loadu_ps(lower),
                                    _mm_shuffle_ps(weights, weights, _MM_SHUFFLE(0, 1, 2, 3))));
    index = _mm256_add_pd(index, four);
  }
  WindowRange(samples, n, kType, i, h);
}

void Window(float* samples, int n, int type) {
  switch (type) {
    case 0:
      return WindowOf<0>(samples, n);
    case 1:
      return WindowOf<1>(samples, n);
    case 2:
      return WindowOf<2>(samples, n);
    default:
      return WindowOf<3>(samples, n);
  }
}

// t = b * (c + s*I) for 4 lanes, in double, rounded once to float. A product
// of two floats is exact in double, so fusing br*c with the subtraction of
// the exact bi*s (and br*s with the addition of bi*c) rounds once where the
// plain code rounds once: the same result, bit for bit.
KELVRANE_INLINE void TwiddleProduct(__m128 br, __m128 bi, __m256d c, __m256d s, __m128* tr,
                                    __m128* ti) {
  const __m256d r = _mm256_cvtps_pd(br);
  const __m256d i = _mm256_cvtps_pd(bi);
  *tr = _mm256_cvtpd_ps(_mm256_fmsub_pd(r, c, _mm256_mul_pd(i, s)));
  *ti = _mm256_cvtpd_ps(_mm256_fmadd_pd(r, s, _mm256_mul_pd(i, c)));
}

// Twiddle pairs of 8 lanes, widened: lanes 0..3 and 4..7.
struct Twiddles {
  __m256d cos_lower, cos_upper, sin_lower, sin_upper;
};

KELVRANE_INLINE Twiddles Broadcast(const float* cos_table, const float* sin_table, int u) {
  const __m256d c = _mm256_set1_pd(cos_table[u]);
  const __m256d s = _mm256_set1_pd(sin_table[u]);
  return Twiddles{c, c, s, s};
}

KELVRANE_INLINE void TwiddleProduct8(__m256 br, __m256 bi, const Twiddles& w, __m256* tr,
                                     __m256* ti) {
  __m128 tr_low, ti_low, tr_high, ti_high;
  TwiddleProduct(_mm256_castps256_ps128(br), _mm256_castps256_ps128(bi), w.cos_lower,
                 w.sin_lower, &tr_low, &ti_low);
  TwiddleProduct(_mm256_extractf128_ps(br, 1), _mm256_extractf128_ps(bi, 1), w.cos_upper,
                 w.sin_upper, &tr_high, &ti_high);
  *tr = _mm256_insertf128_ps(_mm256_castps128_ps256(tr_low), tr_high, 1);
  *ti = _mm256_insertf128_ps(_mm256_castps128_ps256(ti_low), ti_high, 1);
}

// One radix-2 butterfly on 8 lanes: a' = a + t, b' = a - t, t = b * w.
KELVRANE_INLINE void Butterfly8(__m256& ar, __m256& ai, __m256& br, __m256& bi,
                                const Twiddles& w) {
  __m256 tr, ti;
  TwiddleProduct8(br, bi, w, &tr, &ti);
  br = _mm256_sub_ps(ar, tr);
  bi = _mm256_sub_ps(ai, ti);
  ar = _mm256_add_ps(ar, tr);
  ai = _mm256_add_ps(ai, ti);
}

// The stages of span h and h/2 (h/2 a multiple of 8) in one pass, as in the
// AVX-512 file: group g of span h (twiddle rev(g)) holds groups 2g and 2g+1
// of span h/2, so points j, j+h/2, j+h, j+3h/2 go through both stages while
// in registers, with the same operations per point as two separate passes.
void WideStagePair(float* re, float* im, int m, int h, const float* cos_table,
                   const float* sin_table) {
  const int n = 1 << m;
  const int q = h / 2;
  for (int k = 0, g = 0; k < n; k += 2 * h, ++g) {
    const int u = static_cast<int>(ReverseBits(g, m - 1));
    const int u0 = static_cast<int>(ReverseBits(2 * g, m - 1));
    const int u1 = static_cast<int>(ReverseBits(2 * g + 1, m - 1));
    const Twiddles w = Broadcast(cos_table, sin_table, u);
    const Twiddles w0 = Broadcast(cos_table, sin_table, u0);
    const Twiddles w1 = Broadcast(cos_table, sin_table, u1);
    for (int j = k; j < k + q; j += 8) {
      __m256 r0 = _mm256_loadu_ps(re + j), r1 = _mm256_loadu_ps(re + j + q);
      __m256 r2 = _mm256_loadu_ps(re + j + h), r3 = _mm256_loadu_ps(re + j + h + q);
      __m256 i0 = _mm256_loadu_ps(im + j), i1 = _mm256_loadu_ps(im + j + q);
      __m256 i2 = _mm256_loadu_ps(im + j + h), i3 = _mm256_loadu_ps(im + j + h + q);
      Butterfly8(r0, i0, r2, i2, w);
      Butterfly8(r1, i1, r3, i3, w);
      Butterfly8(r0, i0, r1, i1, w0);
      Butterfly8(r2, i2, r3, i3, w1);
      _mm256_storeu_ps(re + j, r0);
      _mm256_storeu_ps(re + j + q, r1);
      _mm256_storeu_ps(re + j + h, r2);
      _mm256_storeu_ps(re + j + h + q, r3);
      _mm256_storeu_ps(im + j, i0);
      _mm256_storeu_ps(im + j + q, i1);
      _mm256_storeu_ps(im + j + h, i2);
      _mm256_storeu_ps(im + j + h + q, i3);
    }
  }
}

// A stage whose span h is a multiple of 8: vectors run along j in a group.
void WideStage(float* re, float* im, int n, int h, const float* cos_table,
               const float* sin_table) {
  int u = 0;
  for (int k = 0; k < n; k += 2 * h) {
    const Twiddles w = Broadcast(cos_table, sin_table, u);
    for (int j = k; j < k + h; j += 8) {
      __m256 tr, ti;
      TwiddleProduct8(_mm256_loadu_ps(re + j + h), _mm256_loadu_ps(im + j + h), w, &tr, &ti);
      const __m256 ar = _mm256_loadu_ps(re + j);
      const __m256 ai = _mm256_loadu_ps(im + j);
      _mm256_storeu_ps(re + j + h, _mm256_sub_ps(ar, tr));
      _mm256_storeu_ps(im + j + h, _mm256_sub_ps(ai, ti));
      _mm256_storeu_ps(re + j, _mm256_add_ps(ar, tr));
      _mm256_storeu_ps(im + j, _mm256_add_ps(ai, ti));
    }
    u = NextTwiddleIndex(u, n);
  }
}

// A stage of span 1, 2 or 4 (n >= 8): each block of 8 points holds 4/h
// groups; one permutation puts the b halves in the low and the a halves in
// the high 4 lanes, and every lane reads its group's twiddle pair.
void NarrowStage(float* re, float* im, int m, int h, const float* cos_table,
                 const float* sin_table) {
  const int n = 1 << m;
  alignas(32) int32_t split_lanes[8], join_lanes[8];
  alignas(16) int32_t twiddle_lanes[4];
  for (int l = 0; l < 4; ++l) {
    const int a = 2 * h * (l / h) + l % h;
    split_lanes[l] = a + h;
    split_lanes[4 + l] = a;
    twiddle_lanes[l] = static_cast<int32_t>(ReverseBits(l / h, m - 1));
  }
  // Joined vector: sums in lanes 0..3, differences in lanes 4..7.
  for (int e = 0; e < 8; ++e) {
    const int group = e / (2 * h), offset = e % (2 * h);
    join_lanes[e] = offset < h ? group * h + offset : 4 + group * h + offset - h;
  }
  const __m256i split = _mm256_load_si256(reinterpret_cast<const __m256i*>(split_lanes));
  const __m256i join = _mm256_load_si256(reinterpret_cast<const __m256i*>(join_lanes));
  const __m128i twiddle_offsets = _mm_load_si128(reinterpret_cast<const __m128i*>(twiddle_lanes));
  const int groups_per_block = 4 / h;
  for (int base = 0, group = 0; base < n; base += 8, group += groups_per_block) {
    const __m128i u = _mm_add_epi32(
        _mm_set1_epi32(static_cast<int32_t>(ReverseBits(group, m - 1))), twiddle_offsets);
    const __m256d c = _mm256_cvtps_pd(_mm_i32gather_ps(cos_table, u, 4));
    const __m256d s = _mm256_cvtps_pd(_mm_i32gather_ps(sin_table, u, 4));
    const __m256 r = _mm256_permutevar8x32_ps(_mm256_loadu_ps(re + base), split);
    const __m256 i = _mm256_permutevar8x32_ps(_mm256_loadu_ps(im + base), split);
    __m128 tr, ti;
    TwiddleProduct(_mm256_castps256_ps128(r), _mm256_castps256_ps128(i), c, s, &tr, &ti);
    const __m128 ar = _mm256_extractf128_ps(r, 1), ai = _mm256_extractf128_ps(i, 1);
    const __m256 out_r = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_add_ps(ar, tr)),
                                              _mm_sub_ps(ar, tr), 1);
    const __m256 out_i = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_add_ps(ai, ti)),
                                              _mm_sub_ps(ai, ti), 1);
    _mm256_storeu_ps(re + base, _mm256_permutevar8x32_ps(out_r, join));
    _mm256_storeu_ps(im + base, _mm256_permutevar8x32_ps(out_i, join));
  }
}

// The stages of span n/2 down to 8 (n >= 16), two per pass where the span
// allows. Returns the next span, 4.
int WideStages(float* re, float* im, int m, const float* cos_table, const float* sin_table) {
  const int n = 1 << m;
  int h = n / 2;
  for (; h >= 16; h /= 4) WideStagePair(re, im, m, h, cos_table, sin_table);
  if (h == 8) {
    WideStage(re, im, n, h, cos_table, sin_table);
    h /= 2;
  }
  return h;
}

void Butterflies(float* re, float* im, int m, const float* cos_table, const float* sin_table) {
  const int n = 1 << m;
  if (n < 16) {
    for (int h = n / 2; h >= 1; h /= 2) ButterflyStage(re, im, n, h, cos_table, sin_table);
    return;
  }
  for (int h = WideStages(re, im, m, cos_table, sin_table); h >= 1; h /= 2) {
    NarrowStage(re, im, m, h, cos_table, sin_table);
  }
}

// 8x8 transpose: rows[r][c] becomes rows[c][r].
KELVRANE_INLINE void Transpose8(__m256 rows[8]) {
  __m256 t[8], u[8];
  for (int i = 0; i < 4; ++i) {
    t[2 * i] = _mm256_unpacklo_ps(rows[2 * i], rows[2 * i + 1]);
    t[2 * i + 1] = _mm256_unpackhi_ps(rows[2 * i], rows[2 * i + 1]);
  }
  for (int i = 0; i < 2; ++i) {
    u[4 * i + 0] = _mm256_shuffle_ps(t[4 * i + 0], t[4 * i + 2], 0x44);
    u[4 * i + 1] = _mm256_shuffle_ps(t[4 * i + 0], t[4 * i + 2], 0xEE);
    u[4 * i + 2] = _mm256_shuffle_ps(t[4 * i + 1], t[4 * i + 3], 0x44);
    u[4 * i + 3] = _mm256_shuffle_ps(t[4 * i + 1], t[4 * i + 3], 0xEE);
  }
  for (int j = 0; j < 4; ++j) {
    rows[j] = _mm256_permute2f128_ps(u[j], u[4 + j], 0x20);
    rows[4 + j] = _mm256_permute2f128_ps(u[j], u[4 + j], 0x31);
  }
}

constexpr int kReverse3[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void Magnitudes(const float* re, const float* im, float* out, int count) {
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m256d r = _mm256_cvtps_pd(_mm_loadu_ps(re + i));
    const __m256d m = _mm256_cvtps_pd(_mm_loadu_ps(im + i));
    const __m256d sum = _mm256_add_pd(_mm256_mul_pd(r, r), _mm256_mul_pd(m, m));
    _mm_storeu_ps(out + i, _mm256_cvtpd_ps(_mm256_sqrt_pd(sum)));
  }
  MagnitudesRange(re, im, out, i, count);
}

// table[base + kStride*p] for p = 0..7: kStride full vectors loaded (the
// entries in between are read and dropped) and their wanted lanes picked by
// permutes, which is quicker here than the gather instruction.
template <int kStride>
KELVRANE_INLINE __m256 StridedLoad(const float* table) {
  if constexpr (kStride == 1) {
    return _mm256_loadu_ps(table);
  } else {
    constexpr int kPerVector = 8 / kStride;  // wanted lanes in one vector
    const __m256i index = _mm256_setr_epi32(
        (0 % kPerVector) * kStride, (1 % kPerVector) * kStride, (2 % kPerVector) * kStride,
        (3 % kPerVector) * kStride, (4 % kPerVector) * kStride, (5 % kPerVector) * kStride,
        (6 % kPerVector) * kStride, (7 % kPerVector) * kStride);
    __m256 result = _mm256_permutevar8x32_ps(_mm256_loadu_ps(table), index);
#pragma GCC unroll 4
    for (int k = 1; k < kStride; ++k) {
      const __m256 part = _mm256_permutevar8x32_ps(_mm256_loadu_ps(table + 8 * k), index);
      // Lanes k*kPerVector .. (k+1)*kPerVector-1 from part.
      const __m256i lanes = _mm256_cmpeq_epi32(
          _mm256_set1_epi32(k),
          _mm256_setr_epi32(0 / kPerVector, 1 / kPerVector, 2 / kPerVector, 3 / kPerVector,
                            4 / kPerVector, 5 / kPerVector, 6 / kPerVector, 7 / kPerVector));
      result = _mm256_blendv_ps(result, part, _mm256_castsi256_ps(lanes));
    }
    return result;
  }
}

// Twiddle pairs of 8 lanes at table[base + kStride*p], p = 0..7, widened.
template <int kStride>
KELVRANE_INLINE Twiddles StridedTwiddles(const float* cos_table, const float* sin_table,
                                         int base) {
  const __m256 c = StridedLoad<kStride>(cos_table + base);
  const __m256 s = StridedLoad<kStride>(sin_table + base);
  return Twiddles{_mm256_cvtps_pd(_mm256_castps256_ps128(c)),
                  _mm256_cvtps_pd(_mm256_extractf128_ps(c, 1)),
                  _mm256_cvtps_pd(_mm256_castps256_ps128(s)),
                  _mm256_cvtps_pd(_mm256_extractf128_ps(s, 1))};
}

// One stage of span kSpan (4, 2 or 1) on a transposed tile (see
// LastThreeStagesOfTile): vector e holds point e of 8 blocks.
template <int kSpan>
KELVRANE_INLINE void TileStage(__m256 xr[8], __m256 xi[8], int r0, int n,
                               const float* cos_table, const float* sin_table) {
  constexpr int kGroupBits = kSpan == 4 ? 0 : kSpan == 2 ? 1 : 2;
#pragma GCC unroll 4
  for (int t = 0; t < 4 / kSpan; ++t) {
    const int base = kSpan * r0 + static_cast<int>(ReverseBits(t, kGroupBits)) * (n / 8 * kSpan);
    const Twiddles w = StridedTwiddles<kSpan>(cos_table, sin_table, base);
#pragma GCC unroll 4
    for (int e = 2 * kSpan * t; e < 2 * kSpan * t + kSpan; ++e) {
      Butterfly8(xr[e], xi[e], xr[e + kSpan], xi[e + kSpan], w);
    }
  }
}

// The stages of span 4, 2 and 1 of tile r0 (a multiple of 8), then the
// division when `divide` is set; the AVX-512 file's 16-point tiles with
// 8-point blocks. The tile is the blocks b = rev(r0 + p), p = 0..7, rev
// reversing the m-3 bits of a block number; in the stage of span h block b
// holds groups b*4/h + t, whose twiddle index is h*(r0 + p) + rev(t)*(n*h/8).
// On return out (8 vectors per array) holds vector q = the 8 consecutive
// outputs from q*n/8 + r0, already in bit-reversed order.
void LastThreeStagesOfTile(const float* re, const float* im, int m, int r0, bool divide,
                           const float* cos_table, const float* sin_table, __m256 out_re[8],
                           __m256 out_im[8]) {
  const int n = 1 << m;
  const int block_bits = m - 3;
  __m256 xr[8], xi[8];
  for (int p = 0; p < 8; ++p) {
    const int block = static_cast<int>(ReverseBits(r0 + p, block_bits));
    xr[p] = _mm256_loadu_ps(re + 8 * block);
    xi[p] = _mm256_loadu_ps(im + 8 * block);
  }
  Transpose8(xr);
  Transpose8(xi);
  TileStage<4>(xr, xi, r0, n, cos_table, sin_table);
  TileStage<2>(xr, xi, r0, n, cos_table, sin_table);
  TileStage<1>(xr, xi, r0, n, cos_table, sin_table);
  const __m256 divisor = _mm256_set1_ps(static_cast<float>(n));
  for (int q = 0; q < 8; ++q) {
    out_re[q] = divide ? _mm256_div_ps(xr[kReverse3[q]], divisor) : xr[kReverse3[q]];
    out_im[q] = divide ? _mm256_div_ps(xi[kReverse3[q]], divisor) : xi[kReverse3[q]];
  }
}

void StoreTile(float* re, float* im, int row_stride, int r0, const __m256 tile_re[8],
               const __m256 tile_im[8]) {
  for (int q = 0; q < 8; ++q) {
    _mm256_storeu_ps(re + q * row_stride + r0, tile_re[q]);
    _mm256_storeu_ps(im + q * row_stride + r0, tile_im[q]);
  }
}

// The last three stages, the bit-reversal permutation and the division in
// one pass, for n >= 64: tile r0 = 8j reads the points q*n/8 + 8*rev(j) + c
// and writes q*n/8 + 8j + c, so tiles j and rev(j) trade places.
void LastThreeStagesAndReorder(float* re, float* im, int m, int inverse, const float* cos_table,
                               const float* sin_table) {
  const int n = 1 << m;
  const int tile_bits = m - 6;
  const bool divide = inverse != 0;
  __m256 first_re[8], first_im[8], second_re[8], second_im[8];
  for (int j = 0; j < (1 << tile_bits); ++j) {
    const int mirror = static_cast<int>(ReverseBits(j, tile_bits));
    if (mirror < j) continue;
    LastThreeStagesOfTile(re, im, m, 8 * j, divide, cos_table, sin_table, first_re, first_im);
    if (mirror != j) {
      LastThreeStagesOfTile(re, im, m, 8 * mirror, divide, cos_table, sin_table, second_re,
                            second_im);
      StoreTile(re, im, n / 8, 8 * mirror, second_re, second_im);
    }
    StoreTile(re, im, n / 8, 8 * j, first_re, first_im);
  }
}

void Transform(float* re, float* im, int m, int inverse, const float* cos_table,
               const float* sin_table) {
  const int n = 1 << m;
  if (n < 64) {
    Butterflies(re, im, m, cos_table, sin_table);
    ReorderPlain(re, im, m, inverse);
    return;
  }
  WideStages(re, im, m, cos_table, sin_table);
  LastThreeStagesAndReorder(re, im, m, inverse, cos_table, sin_table);
}

}  // namespace

const KernelSet kAvx2Kernels = {"avx2", Synthesize, Window, Transform, Magnitudes};

}  // namespace fft_kernels
}  // namespace kelvrane
