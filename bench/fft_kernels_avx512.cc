// The AVX-512 loops (built with AVX-512 code generation; run only when
// KernelPathSupported(kAvx512)). This file includes no header with inline
// library code, so no out-of-line AVX-512 copy of a shared function can leak
// into the rest of the program.
//
// Each float lane is widened to double, the products and sums are formed in
// double exactly as the scalar code forms them, and the result is rounded to
// float once: lane for lane the same operations as the portable loops.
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

// glibc's vector sine and cosine (libmvec), 8 doubles at a time.
#if KELVRANE_HAVE_LIBMVEC
extern "C" __m512d _ZGVeN8v_sin(__m512d);
extern "C" __m512d _ZGVeN8v_cos(__m512d);
#define KELVRANE_VECTOR_SIN _ZGVeN8v_sin
#define KELVRANE_VECTOR_COS _ZGVeN8v_cos
#else
// Without libmvec, lane by lane with the scalar functions (the builtins call
// the C library's sin and cos; no header with inline code is needed).
static inline __m512d KelvraneLanewiseSin(__m512d x) {
  alignas(64) double lanes[8];
  _mm512_store_pd(lanes, x);
  for (double& lane : lanes) lane = __builtin_sin(lane);
  return _mm512_load_pd(lanes);
}
static inline __m512d KelvraneLanewiseCos(__m512d x) {
  alignas(64) double lanes[8];
  _mm512_store_pd(lanes, x);
  for (double& lane : lanes) lane = __builtin_cos(lane);
  return _mm512_load_pd(lanes);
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
  const __m512d pi = _mm512_set1_pd(kPi);
  const __m512d divisor = _mm512_set1_pd(denominator);
  const __m512d eight = _mm512_set1_pd(8.0);
  __m512d index = _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m512d angle = _mm512_div_pd(_mm512_mul_pd(index, pi), divisor);
    _mm256_storeu_ps(out + i, _mm512_cvtpd_ps(KELVRANE_VECTOR_SIN(angle)));
    index = _mm512_add_pd(index, eight);
  }
  SynthesizeRange(denominator, out, i, count);
}

template <int kType>
__m512d WindowWeights(__m512d index, __m512d d, __m512d two_d, __m512d step) {
  const __m512d one = _mm512_set1_pd(1.0);
  if constexpr (kType == 0) {
    const __m512d half = _mm512_set1_pd(0.5);
    return _mm512_add_pd(_mm512_mul_pd(KELVRANE_VECTOR_COS(_mm512_mul_pd(d, index)), half), half);
  } else if constexpr (kType == 1) {
    return _mm512_add_pd(
        _mm512_mul_pd(KELVRANE_VECTOR_COS(_mm512_mul_pd(d, index)), _mm512_set1_pd(0.46)),
        _mm512_set1_pd(0.54));
  } else if constexpr (kType == 2) {
    const __m512d first = _mm512_add_pd(
        _mm512_mul_pd(KELVRANE_VECTOR_COS(_mm512_mul_pd(d, index)), _mm512_set1_pd(0.5)),
        _mm512_set1_pd(0.42));
    const __m512d second =
        _mm512_mul_pd(KELVRANE_VECTOR_COS(_mm512_mul_pd(two_d, index)), _mm512_set1_pd(0.08));
    return _mm512_add_pd(first, second);
  } else {
    return _mm512_sub_pd(one, _mm512_mul_pd(index, step));
  }
}

template <int kType>
void WindowOf(float* samples, int n) {
  const int h = n / 2;
  const double d = kTwoPi / n;
  const __m512d vd = _mm512_set1_pd(d);
  const __m512d two_d = _mm512_set1_pd(d + d);
  const __m512d step = _mm512_set1_pd(2.0 / n);
  const __m512d eight = _mm512_set1_pd(8.0);
  const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  __m512d index = _mm512_setr_pd(1, 2, 3, 4, 5, 6, 7, 8);
  int i = 1;
  for (; i + 8 <= h; i += 8) {
    const __m256 weights = _mm512_cvtpd_ps(WindowWeights<kType>(index, vd, two_d, step));
    // Lane p weights sample h+i-1+p upwards and sample h-i-p downwards.
    float* upper = samples + h + i - 1;
    _mm256_storeu_ps(upper, _mm256_mul_ps(_mm256_loadu_ps(upper), weights));
    float* lower = samples + h - i - 7;
    _mm256_storeu_ps(lower, _mm256_mul_ps(_mm256_loadu_ps(lower),
                                          _mm256_permutevar8x32_ps(weights, reverse)));
    index = _mm512_add_pd(index, eight);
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

KELVRANE_INLINE __m512d LowerToDouble(__m512 v) {
  return _mm512_cvtps_pd(_mm512_castps512_ps256(v));
}
KELVRANE_INLINE __m512d UpperToDouble(__m512 v) {
  return _mm512_cvtps_pd(_mm512_extractf32x8_ps(v, 1));
}
KELVRANE_INLINE __m512 ToFloat(__m512d lower, __m512d upper) {
  return _mm512_insertf32x8(_mm512_castps256_ps512(_mm512_cvtpd_ps(lower)),
                            _mm512_cvtpd_ps(upper), 1);
}

// Twiddle factors of 16 lanes, widened.
struct Twiddles {
  __m512d cos_lower, cos_upper, sin_lower, sin_upper;
};

// t = b * (c + s*I) for 16 lanes: tr = br*c - bi*s, ti = br*s + bi*c, each in
// double from the float operands and rounded once to float. The product of
// two floats is exact in double (24 + 24 significant bits, no overflow or
// underflow possible), so fusing br*c with the subtraction of the already
// exact bi*s rounds once where the plain code rounds once: the same result,
// bit for bit, signed zeros and infinities included.
KELVRANE_INLINE void TwiddleProduct(__m512 br, __m512 bi, const Twiddles& w, __m512* tr,
                                    __m512* ti) {
  const __m512d brl = LowerToDouble(br), brh = UpperToDouble(br);
  const __m512d bil = LowerToDouble(bi), bih = UpperToDouble(bi);
  *tr = ToFloat(_mm512_fmsub_pd(brl, w.cos_lower, _mm512_mul_pd(bil, w.sin_lower)),
                _mm512_fmsub_pd(brh, w.cos_upper, _mm512_mul_pd(bih, w.sin_upper)));
  *ti = ToFloat(_mm512_fmadd_pd(brl, w.sin_lower, _mm512_mul_pd(bil, w.cos_lower)),
                _mm512_fmadd_pd(brh, w.sin_upper, _mm512_mul_pd(bih, w.cos_upper)));
}

// One radix-2 butterfly on 16 lanes: a' = a + t, b' = a - t, t = b * w.
KELVRANE_INLINE void Butterfly(__m512& ar, __m512& ai, __m512& br, __m512& bi, const Twiddles& w) {
  __m512 tr, ti;
  TwiddleProduct(br, bi, w, &tr, &ti);
  br = _mm512_sub_ps(ar, tr);
  bi = _mm512_sub_ps(ai, ti);
  ar = _mm512_add_ps(ar, tr);
  ai = _mm512_add_ps(ai, ti);
}

KELVRANE_INLINE Twiddles Broadcast(const float* cos_table, const float* sin_table, int u) {
  const __m512d c = _mm512_set1_pd(cos_table[u]);
  const __m512d s = _mm512_set1_pd(sin_table[u]);
  return Twiddles{c, c, s, s};
}

// The stages of span h and h/2 (h/2 a multiple of 16) in one pass: group g of
// span h (twiddle rev(g)) holds groups 2g and 2g+1 of span h/2, so points j,
// j+h/2, j+h, j+3h/2 go through both stages while in registers, with the same
// operations in the same order per point as two separate passes.
void WideStagePair(float* re, float* im, int m, int h, const float* cos_table,
                   const float* sin_table) {
  const int n = 1 << m;
  const int q = h / 2;
  for (int k = 0, g = 0; k < n; k += 2 * h, ++g) {
    const Twiddles w = Broadcast(cos_table, sin_table, static_cast<int>(ReverseBits(g, m - 1)));
    const Twiddles w0 =
        Broadcast(cos_table, sin_table, static_cast<int>(ReverseBits(2 * g, m - 1)));
    const Twiddles w1 =
        Broadcast(cos_table, sin_table, static_cast<int>(ReverseBits(2 * g + 1, m - 1)));
    for (int j = k; j < k + q; j += 16) {
      __m512 r0 = _mm512_loadu_ps(re + j), r1 = _mm512_loadu_ps(re + j + q);
      __m512 r2 = _mm512_loadu_ps(re + j + h), r3 = _mm512_loadu_ps(re + j + h + q);
      __m512 i0 = _mm512_loadu_ps(im + j), i1 = _mm512_loadu_ps(im + j + q);
      __m512 i2 = _mm512_loadu_ps(im + j + h), i3 = _mm512_loadu_ps(im + j + h + q);
      Butterfly(r0, i0, r2, i2, w);
      Butterfly(r1, i1, r3, i3, w);
      Butterfly(r0, i0, r1, i1, w0);
      Butterfly(r2, i2, r3, i3, w1);
      _mm512_storeu_ps(re + j, r0);
      _mm512_storeu_ps(re + j + q, r1);
      _mm512_storeu_ps(re + j + h, r2);
      _mm512_storeu_ps(re + j + h + q, r3);
      _mm512_storeu_ps(im + j, i0);
      _mm512_storeu_ps(im + j + q, i1);
      _mm512_storeu_ps(im + j + h, i2);
      _mm512_storeu_ps(im + j + h + q, i3);
    }
  }
}

// A stage whose span h is a multiple of 16: vectors run along j in a group.
void WideStage(float* re, float* im, int n, int h, const float* cos_table,
               const float* sin_table) {
  int u = 0;
  for (int k = 0; k < n; k += 2 * h) {
    Twiddles w;
    w.cos_lower = w.cos_upper = _mm512_set1_pd(cos_table[u]);
    w.sin_lower = w.sin_upper = _mm512_set1_pd(sin_table[u]);
    for (int j = k; j < k + h; j += 16) {
      __m512 tr, ti;
      TwiddleProduct(_mm512_loadu_ps(re + j + h), _mm512_loadu_ps(im + j + h), w, &tr, &ti);
      const __m512 ar = _mm512_loadu_ps(re + j);
      const __m512 ai = _mm512_loadu_ps(im + j);
      _mm512_storeu_ps(re + j + h, _mm512_sub_ps(ar, tr));
      _mm512_storeu_ps(im + j + h, _mm512_sub_ps(ai, ti));
      _mm512_storeu_ps(re + j, _mm512_add_ps(ar, tr));
      _mm512_storeu_ps(im + j, _mm512_add_ps(ai, ti));
    }
    u = NextTwiddleIndex(u, n);
  }
}

// A stage of span 1, 2, 4 or 8 (n >= 32): each block of 32 points holds 16/h
// groups; its a and b halves are gathered into one vector each, and every
// lane reads its group's twiddle pair.
void NarrowStage(float* re, float* im, int m, int h, const float* cos_table,
                 const float* sin_table) {
  const int n = 1 << m;
  alignas(64) int32_t a_lanes[16], b_lanes[16], low_out[16], high_out[16], twiddle_lanes[16];
  for (int l = 0; l < 16; ++l) {
    a_lanes[l] = 2 * h * (l / h) + l % h;
    b_lanes[l] = a_lanes[l] + h;
    twiddle_lanes[l] = static_cast<int32_t>(ReverseBits(l / h, m - 1));
  }
  for (int e = 0; e < 32; ++e) {
    const int group = e / (2 * h), offset = e % (2 * h);
    const int source = offset < h ? group * h + offset : 16 + group * h + offset - h;
    (e < 16 ? low_out[e] : high_out[e - 16]) = source;
  }
  const __m512i a_index = _mm512_load_si512(a_lanes);
  const __m512i b_index = _mm512_load_si512(b_lanes);
  const __m512i low_index = _mm512_load_si512(low_out);
  const __m512i high_index = _mm512_load_si512(high_out);
  const __m512i twiddle_offsets = _mm512_load_si512(twiddle_lanes);
  const int groups_per_block = 16 / h;
  for (int base = 0, group = 0; base < n; base += 32, group += groups_per_block) {
    const __m512i u = _mm512_add_epi32(
        _mm512_set1_epi32(static_cast<int32_t>(ReverseBits(group, m - 1))), twiddle_offsets);
    const __m512 c = _mm512_i32gather_ps(u, cos_table, 4);
    const __m512 s = _mm512_i32gather_ps(u, sin_table, 4);
    const Twiddles w{LowerToDouble(c), UpperToDouble(c), LowerToDouble(s), UpperToDouble(s)};
    const __m512 r0 = _mm512_loadu_ps(re + base), r1 = _mm512_loadu_ps(re + base + 16);
    const __m512 i0 = _mm512_loadu_ps(im + base), i1 = _mm512_loadu_ps(im + base + 16);
    const __m512 ar = _mm512_permutex2var_ps(r0, a_index, r1);
    const __m512 br = _mm512_permutex2var_ps(r0, b_index, r1);
    const __m512 ai = _mm512_permutex2var_ps(i0, a_index, i1);
    const __m512 bi = _mm512_permutex2var_ps(i0, b_index, i1);
    __m512 tr, ti;
    TwiddleProduct(br, bi, w, &tr, &ti);
    const __m512 sum_r = _mm512_add_ps(ar, tr), diff_r = _mm512_sub_ps(ar, tr);
    const __m512 sum_i = _mm512_add_ps(ai, ti), diff_i = _mm512_sub_ps(ai, ti);
    _mm512_storeu_ps(re + base, _mm512_permutex2var_ps(sum_r, low_index, diff_r));
    _mm512_storeu_ps(re + base + 16, _mm512_permutex2var_ps(sum_r, high_index, diff_r));
    _mm512_storeu_ps(im + base, _mm512_permutex2var_ps(sum_i, low_index, diff_i));
    _mm512_storeu_ps(im + base + 16, _mm512_permutex2var_ps(sum_i, high_index, diff_i));
  }
}

// 16x16 transpose: rows[r][c] becomes rows[c][r].
KELVRANE_INLINE void Transpose16(__m512 rows[16]) {
  __m512 t[16], u[16];
  for (int i = 0; i < 8; ++i) {
    t[2 * i] = _mm512_unpacklo_ps(rows[2 * i], rows[2 * i + 1]);
    t[2 * i + 1] = _mm512_unpackhi_ps(rows[2 * i], rows[2 * i + 1]);
  }
  for (int i = 0; i < 4; ++i) {
    u[4 * i + 0] = _mm512_shuffle_ps(t[4 * i + 0], t[4 * i + 2], 0x44);
    u[4 * i + 1] = _mm512_shuffle_ps(t[4 * i + 0], t[4 * i + 2], 0xEE);
    u[4 * i + 2] = _mm512_shuffle_ps(t[4 * i + 1], t[4 * i + 3], 0x44);
    u[4 * i + 3] = _mm512_shuffle_ps(t[4 * i + 1], t[4 * i + 3], 0xEE);
  }
  for (int j = 0; j < 4; ++j) {
    const __m512 v0 = _mm512_shuffle_f32x4(u[j], u[4 + j], 0x88);
    const __m512 v1 = _mm512_shuffle_f32x4(u[j], u[4 + j], 0xDD);
    const __m512 v2 = _mm512_shuffle_f32x4(u[8 + j], u[12 + j], 0x88);
    const __m512 v3 = _mm512_shuffle_f32x4(u[8 + j], u[12 + j], 0xDD);
    rows[j] = _mm512_shuffle_f32x4(v0, v2, 0x88);
    rows[8 + j] = _mm512_shuffle_f32x4(v0, v2, 0xDD);
    rows[4 + j] = _mm512_shuffle_f32x4(v1, v3, 0x88);
    rows[12 + j] = _mm512_shuffle_f32x4(v1, v3, 0xDD);
  }
}

// table[base + kStride*p] for p = 0..15: kStride full vectors loaded (the
// entries in between are read and dropped) and their wanted lanes gathered
// by permutes, which is quicker here than the gather instruction.
template <int kStride>
KELVRANE_INLINE __m512 StridedLoad(const float* table) {
  if constexpr (kStride == 1) {
    return _mm512_loadu_ps(table);
  } else {
    constexpr int kPerPair = 32 / kStride;  // wanted lanes in two vectors
    alignas(64) static constexpr int32_t kLanes[16] = {
        (0 % kPerPair) * kStride,  (1 % kPerPair) * kStride,  (2 % kPerPair) * kStride,
        (3 % kPerPair) * kStride,  (4 % kPerPair) * kStride,  (5 % kPerPair) * kStride,
        (6 % kPerPair) * kStride,  (7 % kPerPair) * kStride,  (8 % kPerPair) * kStride,
        (9 % kPerPair) * kStride,  (10 % kPerPair) * kStride, (11 % kPerPair) * kStride,
        (12 % kPerPair) * kStride, (13 % kPerPair) * kStride, (14 % kPerPair) * kStride,
        (15 % kPerPair) * kStride};
    const __m512i index = _mm512_load_si512(kLanes);
    __m512 result =
        _mm512_permutex2var_ps(_mm512_loadu_ps(table), index, _mm512_loadu_ps(table + 16));
#pragma GCC unroll 4
    for (int k = 1; k < kStride / 2; ++k) {
      const __m512 part = _mm512_permutex2var_ps(_mm512_loadu_ps(table + 32 * k), index,
                                                 _mm512_loadu_ps(table + 32 * k + 16));
      const __mmask16 lanes = static_cast<__mmask16>(((1u << kPerPair) - 1) << (k * kPerPair));
      result = _mm512_mask_blend_ps(lanes, result, part);
    }
    return result;
  }
}

// Twiddle pairs of 16 lanes at table[base + kStride*p], p = 0..15, widened.
template <int kStride>
KELVRANE_INLINE Twiddles StridedTwiddles(const float* cos_table, const float* sin_table,
                                         int base) {
  const __m512 c = StridedLoad<kStride>(cos_table + base);
  const __m512 s = StridedLoad<kStride>(sin_table + base);
  return Twiddles{LowerToDouble(c), UpperToDouble(c), LowerToDouble(s), UpperToDouble(s)};
}

// One stage of span kSpan (8, 4, 2 or 1) on a transposed tile (see
// LastFourStagesOfTile): vector e holds point e of 16 blocks, lane p block
// rev(r0 + p).
template <int kSpan>
KELVRANE_INLINE void TileStage(__m512 xr[16], __m512 xi[16], int r0, int n,
                               const float* cos_table, const float* sin_table) {
  constexpr int kGroupBits = kSpan == 8 ? 0 : kSpan == 4 ? 1 : kSpan == 2 ? 2 : 3;
#pragma GCC unroll 8
  for (int t = 0; t < 8 / kSpan; ++t) {
    const int base = kSpan * r0 + static_cast<int>(ReverseBits(t, kGroupBits)) * (n / 16 * kSpan);
    const Twiddles w = StridedTwiddles<kSpan>(cos_table, sin_table, base);
#pragma GCC unroll 8
    for (int e = 2 * kSpan * t; e < 2 * kSpan * t + kSpan; ++e) {
      Butterfly(xr[e], xi[e], xr[e + kSpan], xi[e + kSpan], w);
    }
  }
}

constexpr int kReverse4[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};

// The stages of span 8, 4, 2 and 1 of tile r0 (a multiple of 16), then the
// division when `divide` is set. The tile is the 16 blocks of 16 points
// b = rev(r0 + p), p = 0..15, rev reversing the m-4 bits of a block number.
// In the stage of span h, block b holds groups b*8/h + t (t < 8/h), whose
// twiddle index is h*rev(b) + rev(t)*(n*h/16) = h*(r0 + p) + ...: transposed
// so that vector e holds point e of every block, each butterfly pairs two
// vectors and each twiddle vector is 16 table entries h apart. On return
// out_re/out_im (16 vectors each) hold the results in bit-reversed order:
// point e of block rev(r0 + p) belongs at rev4(e)*n/16 + r0 + p, so vector
// rev4(q) is the 16 consecutive outputs from q*n/16 + r0.
void LastFourStagesOfTile(const float* re, const float* im, int m, int r0, bool divide,
                          const float* cos_table, const float* sin_table, __m512 out_re[16],
                          __m512 out_im[16]) {
  const int n = 1 << m;
  const int block_bits = m - 4;
  __m512 xr[16], xi[16];
  for (int p = 0; p < 16; ++p) {
    const int block = static_cast<int>(ReverseBits(r0 + p, block_bits));
    xr[p] = _mm512_loadu_ps(re + 16 * block);
    xi[p] = _mm512_loadu_ps(im + 16 * block);
  }
  Transpose16(xr);
  Transpose16(xi);
  TileStage<8>(xr, xi, r0, n, cos_table, sin_table);
  TileStage<4>(xr, xi, r0, n, cos_table, sin_table);
  TileStage<2>(xr, xi, r0, n, cos_table, sin_table);
  TileStage<1>(xr, xi, r0, n, cos_table, sin_table);
  const __m512 divisor = _mm512_set1_ps(static_cast<float>(n));
  for (int q = 0; q < 16; ++q) {
    out_re[q] = divide ? _mm512_div_ps(xr[kReverse4[q]], divisor) : xr[kReverse4[q]];
    out_im[q] = divide ? _mm512_div_ps(xi[kReverse4[q]], divisor) : xi[kReverse4[q]];
  }
}

void StoreTile(float* re, float* im, int row_stride, int r0, const __m512 tile_re[16],
               const __m512 tile_im[16]) {
  for (int q = 0; q < 16; ++q) {
    _mm512_storeu_ps(re + q * row_stride + r0, tile_re[q]);
    _mm512_storeu_ps(im + q * row_stride + r0, tile_im[q]);
  }
}

// The last four stages, the bit-reversal permutation and the division in one
// pass, for n >= 256. Tile r0 = 16j reads the points q*n/16 + 16*rev(j) + c
// (q, c < 16, rev over the m-8 bits of j) and writes the points
// q*n/16 + 16j + c, so tiles j and rev(j) trade places: both are read before
// either is written.
void LastFourStagesAndReorder(float* re, float* im, int m, int inverse, const float* cos_table,
                              const float* sin_table) {
  const int n = 1 << m;
  const int row_stride = n / 16;
  const int tile_bits = m - 8;
  const bool divide = inverse != 0;
  __m512 first_re[16], first_im[16], second_re[16], second_im[16];
  for (int j = 0; j < (1 << tile_bits); ++j) {
    const int mirror = static_cast<int>(ReverseBits(j, tile_bits));
    if (mirror < j) continue;
    LastFourStagesOfTile(re, im, m, 16 * j, divide, cos_table, sin_table, first_re, first_im);
    if (mirror != j) {
      LastFourStagesOfTile(re, im, m, 16 * mirror, divide, cos_table, sin_table, second_re,
                           second_im);
      StoreTile(re, im, row_stride, 16 * mirror, second_re, second_im);
    }
    StoreTile(re, im, row_stride, 16 * j, first_re, first_im);
  }
}

// The stages of span n/2 down to 16 (n >= 32), two per pass where the span
// allows. Returns the next span, 8.
int WideStages(float* re, float* im, int m, const float* cos_table, const float* sin_table) {
  const int n = 1 << m;
  int h = n / 2;
  for (; h >= 32; h /= 4) WideStagePair(re, im, m, h, cos_table, sin_table);
  if (h == 16) {
    WideStage(re, im, n, h, cos_table, sin_table);
    h /= 2;
  }
  return h;
}

void Transform(float* re, float* im, int m, int inverse, const float* cos_table,
               const float* sin_table) {
  const int n = 1 << m;
  if (n < 32) {
    for (int h = n / 2; h >= 1; h /= 2) ButterflyStage(re, im, n, h, cos_table, sin_table);
    ReorderPlain(re, im, m, inverse);
    return;
  }
  const int next_span = WideStages(re, im, m, cos_table, sin_table);
  if (n < 256) {
    for (int h = next_span; h >= 1; h /= 2) NarrowStage(re, im, m, h, cos_table, sin_table);
    ReorderPlain(re, im, m, inverse);
    return;
  }
  LastFourStagesAndReorder(re, im, m, inverse, cos_table, sin_table);
}

void Magnitudes(const float* re, const float* im, float* out, int count) {
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m512 r = _mm512_loadu_ps(re + i);
    const __m512 m = _mm512_loadu_ps(im + i);
    const __m512d rl = LowerToDouble(r), rh = UpperToDouble(r);
    const __m512d ml = LowerToDouble(m), mh = UpperToDouble(m);
    const __m512d lower = _mm512_sqrt_pd(_mm512_add_pd(_mm512_mul_pd(rl, rl), _mm512_mul_pd(ml, ml)));
    const __m512d upper = _mm512_sqrt_pd(_mm512_add_pd(_mm512_mul_pd(rh, rh), _mm512_mul_pd(mh, mh)));
    _mm512_storeu_ps(out + i, ToFloat(lower, upper));
  }
  MagnitudesRange(re, im, out, i, count);
}

}  // namespace

const KernelSet kAvx512Kernels = {"avx512", Synthesize, Window, Transform, Magnitudes};

}  // namespace fft_kernels
}  // namespace kelvrane
