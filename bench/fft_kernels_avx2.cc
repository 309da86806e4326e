// The AVX2 loops (built with AVX2 code generation; run only when
// KernelPathSupported(kAvx2)). Like the AVX-512 file, it includes no header
// with inline library code. Lane for lane the same operations as the
// portable loops.
// GCC 12's AVX-512 headers trip -Wuninitialized in their own "undefined
// vector" helpers; the warning is about the header, not this code.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include <cstdint>

#include "bench/fft_kernels.h"

// glibc's vector sine and cosine (libmvec), 4 doubles at a time.
extern "C" __m256d _ZGVdN4v_sin(__m256d);
extern "C" __m256d _ZGVdN4v_cos(__m256d);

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
    _mm_storeu_ps(out + i, _mm256_cvtpd_ps(_ZGVdN4v_sin(angle)));
    index = _mm256_add_pd(index, four);
  }
  SynthesizeRange(denominator, out, i, count);
}

template <int kType>
__m256d WindowWeights(__m256d index, __m256d d, __m256d two_d, __m256d step) {
  if constexpr (kType == 0) {
    const __m256d half = _mm256_set1_pd(0.5);
    return _mm256_add_pd(_mm256_mul_pd(_ZGVdN4v_cos(_mm256_mul_pd(d, index)), half), half);
  } else if constexpr (kType == 1) {
    return _mm256_add_pd(
        _mm256_mul_pd(_ZGVdN4v_cos(_mm256_mul_pd(d, index)), _mm256_set1_pd(0.46)),
        _mm256_set1_pd(0.54));
  } else if constexpr (kType == 2) {
    const __m256d first = _mm256_add_pd(
        _mm256_mul_pd(_ZGVdN4v_cos(_mm256_mul_pd(d, index)), _mm256_set1_pd(0.5)),
        _mm256_set1_pd(0.42));
    const __m256d second =
        _mm256_mul_pd(_ZGVdN4v_cos(_mm256_mul_pd(two_d, index)), _mm256_set1_pd(0.08));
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

// t = b * (c + s*I) for 4 lanes, in double, rounded once to float.
void TwiddleProduct(__m128 br, __m128 bi, __m256d c, __m256d s, __m128* tr, __m128* ti) {
  const __m256d r = _mm256_cvtps_pd(br);
  const __m256d i = _mm256_cvtps_pd(bi);
  *tr = _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_mul_pd(r, c), _mm256_mul_pd(i, s)));
  *ti = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(r, s), _mm256_mul_pd(i, c)));
}

void TwiddleProduct8(__m256 br, __m256 bi, __m256d c, __m256d s, __m256* tr, __m256* ti) {
  __m128 tr_low, ti_low, tr_high, ti_high;
  TwiddleProduct(_mm256_castps256_ps128(br), _mm256_castps256_ps128(bi), c, s, &tr_low, &ti_low);
  TwiddleProduct(_mm256_extractf128_ps(br, 1), _mm256_extractf128_ps(bi, 1), c, s, &tr_high,
                 &ti_high);
  *tr = _mm256_insertf128_ps(_mm256_castps128_ps256(tr_low), tr_high, 1);
  *ti = _mm256_insertf128_ps(_mm256_castps128_ps256(ti_low), ti_high, 1);
}

// A stage whose span h is a multiple of 8: vectors run along j in a group.
void WideStage(float* re, float* im, int n, int h, const float* cos_table,
               const float* sin_table) {
  int u = 0;
  for (int k = 0; k < n; k += 2 * h) {
    const __m256d c = _mm256_set1_pd(cos_table[u]);
    const __m256d s = _mm256_set1_pd(sin_table[u]);
    for (int j = k; j < k + h; j += 8) {
      __m256 tr, ti;
      TwiddleProduct8(_mm256_loadu_ps(re + j + h), _mm256_loadu_ps(im + j + h), c, s, &tr, &ti);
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

void Butterflies(float* re, float* im, int m, const float* cos_table, const float* sin_table) {
  const int n = 1 << m;
  if (n < 16) {
    for (int h = n / 2; h >= 1; h /= 2) ButterflyStage(re, im, n, h, cos_table, sin_table);
    return;
  }
  int h = n / 2;
  for (; h >= 8; h /= 2) WideStage(re, im, n, h, cos_table, sin_table);
  for (; h >= 1; h /= 2) NarrowStage(re, im, m, h, cos_table, sin_table);
}

// 8x8 transpose: rows[r][c] becomes rows[c][r].
void Transpose8(__m256 rows[8]) {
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

// Index i = a*2^(m-3) + b*8 + c (a, c of 3 bits) goes to
// rev(c)*2^(m-3) + rev(b)*8 + rev(a), as in the AVX-512 file with 8x8 tiles.
void LoadTile(const float* tile, int row_stride, bool divide, __m256 divisor, __m256 rows[8]) {
  for (int p = 0; p < 8; ++p) rows[p] = _mm256_loadu_ps(tile + kReverse3[p] * row_stride);
  Transpose8(rows);
  if (divide) {
    for (int p = 0; p < 8; ++p) rows[p] = _mm256_div_ps(rows[p], divisor);
  }
}

void StoreTile(float* tile, int row_stride, const __m256 rows[8]) {
  for (int q = 0; q < 8; ++q) _mm256_storeu_ps(tile + kReverse3[q] * row_stride, rows[q]);
}

void Reorder(float* re, float* im, int m, int inverse) {
  if (m < 6) {
    ReorderPlain(re, im, m, inverse);
    return;
  }
  const int n = 1 << m;
  const int row_stride = n >> 3;
  const int middle_bits = m - 6;
  const bool divide = inverse != 0;
  const __m256 divisor = _mm256_set1_ps(static_cast<float>(n));
  for (int b = 0; b < (1 << middle_bits); ++b) {
    const int mirror = static_cast<int>(ReverseBits(b, middle_bits));
    if (mirror < b) continue;
    float* const arrays[2] = {re, im};
    for (float* x : arrays) {
      __m256 rows[8], mirror_rows[8];
      LoadTile(x + 8 * b, row_stride, divide, divisor, rows);
      if (mirror != b) {
        LoadTile(x + 8 * mirror, row_stride, divide, divisor, mirror_rows);
        StoreTile(x + 8 * b, row_stride, mirror_rows);
      }
      StoreTile(x + 8 * mirror, row_stride, rows);
    }
  }
}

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

void Transform(float* re, float* im, int m, int inverse, const float* cos_table,
               const float* sin_table) {
  Butterflies(re, im, m, cos_table, sin_table);
  Reorder(re, im, m, inverse);
}

}  // namespace

const KernelSet kAvx2Kernels = {"avx2", Synthesize, Window, Transform, Magnitudes};

}  // namespace fft_kernels
}  // namespace kelvrane
