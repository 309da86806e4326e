// The AVX2 loops (built with AVX2 and FMA code generation; run only when
// KernelPathSupported(kAvx2)): fft_kernels_simd.h over 8-float vectors.
// This file includes no header with inline library code, so no out-of-line
// AVX2 copy of a shared function can leak into the rest of the program.
// The signal's sines and the window's cosines are our own
// (vector_math_impl.h, which has internal linkage), inlined into the loops.
#include "bench/intrinsics.h"

#include <cstdint>

#include "bench/fft_kernels.h"
#include "bench/fft_kernels_simd.h"
#include "bench/vector_math_impl.h"

namespace kelvrane {
namespace fft_kernels {
namespace {

struct Avx2 {
  using F = __m256;
  using H = __m128;
  using D = __m256d;
  static constexpr int kLanes = 8;
  // Three fused stages need more than the 16 registers and spill a few, yet
  // one pass fewer over the arrays is still quicker.
  static constexpr int kWideStagesPerPass = 3;
  // Zen 3 widens a register, joins halves and narrows on one port, one
  // instruction a cycle; widening from memory goes elsewhere.
  static constexpr bool kStagesFromMemory = true;

  static KELVRANE_INLINE F LoadF(const float* p) { return _mm256_loadu_ps(p); }
  static KELVRANE_INLINE void StoreF(float* p, F v) { _mm256_storeu_ps(p, v); }
  static KELVRANE_INLINE F AddF(F a, F b) { return _mm256_add_ps(a, b); }
  static KELVRANE_INLINE F SubF(F a, F b) { return _mm256_sub_ps(a, b); }
  static KELVRANE_INLINE F DivF(F a, F b) { return _mm256_div_ps(a, b); }
  static KELVRANE_INLINE F SetF(float x) { return _mm256_set1_ps(x); }

  static KELVRANE_INLINE H LoadH(const float* p) { return _mm_loadu_ps(p); }
  static KELVRANE_INLINE void StoreH(float* p, H v) { _mm_storeu_ps(p, v); }
  static KELVRANE_INLINE H MulH(H a, H b) { return _mm_mul_ps(a, b); }
  static KELVRANE_INLINE H ReverseH(H v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }

  static KELVRANE_INLINE D LoadD(const double* p) { return _mm256_load_pd(p); }
  static KELVRANE_INLINE void StoreD(double* p, D v) { _mm256_store_pd(p, v); }
  static KELVRANE_INLINE D SetD(double x) { return _mm256_set1_pd(x); }
  static KELVRANE_INLINE D IotaD(double start) {
    return _mm256_setr_pd(start, start + 1, start + 2, start + 3);
  }
  static KELVRANE_INLINE D AddD(D a, D b) { return _mm256_add_pd(a, b); }
  static KELVRANE_INLINE D SubD(D a, D b) { return _mm256_sub_pd(a, b); }
  static KELVRANE_INLINE D MulD(D a, D b) { return _mm256_mul_pd(a, b); }
  static KELVRANE_INLINE D DivD(D a, D b) { return _mm256_div_pd(a, b); }
  static KELVRANE_INLINE D SqrtD(D a) { return _mm256_sqrt_pd(a); }
  static KELVRANE_INLINE D FmSub(D a, D b, D c) { return _mm256_fmsub_pd(a, b, c); }
  static KELVRANE_INLINE D FmAdd(D a, D b, D c) { return _mm256_fmadd_pd(a, b, c); }
  using Sine = vector_math::Avx2Registers;
  using SinePrepared = Sine::Prepared;
  static KELVRANE_INLINE SinePrepared PrepareSin(D x) { return Sine::PrepareSin(x); }
  static KELVRANE_INLINE D FinishSin(const SinePrepared& p) { return Sine::FinishSin(p); }
  static KELVRANE_INLINE D VectorCos(D x) { return Sine::Cos(x); }

  static KELVRANE_INLINE D Widen(H v) { return _mm256_cvtps_pd(v); }
  static KELVRANE_INLINE D LoadWidenH(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }
  static KELVRANE_INLINE H Narrow(D v) { return _mm256_cvtpd_ps(v); }
  static KELVRANE_INLINE H Lower(F v) { return _mm256_castps256_ps128(v); }
  static KELVRANE_INLINE H Upper(F v) { return _mm256_extractf128_ps(v, 1); }
  static KELVRANE_INLINE F Join(H lower, H upper) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(lower), upper, 1);
  }

  // 8x8 transpose: rows[r][c] becomes rows[c][r].
  static KELVRANE_INLINE void Transpose(F rows[8]) {
    F t[8], u[8];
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

  // table[kStride*p] for p = 0..7: kStride full vectors loaded (the entries
  // in between are read and dropped) and their wanted lanes picked by
  // permutes, which is quicker here than the gather instruction.
  template <int kStride>
  static KELVRANE_INLINE F StridedLoad(const float* table) {
    if constexpr (kStride == 1) {
      return _mm256_loadu_ps(table);
    } else {
      constexpr int kPerVector = 8 / kStride;  // wanted lanes in one vector
      const __m256i index = _mm256_setr_epi32(
          (0 % kPerVector) * kStride, (1 % kPerVector) * kStride, (2 % kPerVector) * kStride,
          (3 % kPerVector) * kStride, (4 % kPerVector) * kStride, (5 % kPerVector) * kStride,
          (6 % kPerVector) * kStride, (7 % kPerVector) * kStride);
      F result = _mm256_permutevar8x32_ps(_mm256_loadu_ps(table), index);
#pragma GCC unroll 4
      for (int k = 1; k < kStride; ++k) {
        const F part = _mm256_permutevar8x32_ps(_mm256_loadu_ps(table + 8 * k), index);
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

  // A stage of span 1, 2 or 4 (n >= 16): each block of 8 points holds 4/h
  // groups; one permutation puts the b halves in the low and the a halves in
  // the high 4 lanes, and every lane reads its group's twiddle pair.
  template <class K>
  static void NarrowStage(float* re, float* im, int m, int h, const float* cos_table,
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
      const D c = _mm256_cvtps_pd(_mm_i32gather_ps(cos_table, u, 4));
      const D s = _mm256_cvtps_pd(_mm_i32gather_ps(sin_table, u, 4));
      const F r = _mm256_permutevar8x32_ps(_mm256_loadu_ps(re + base), split);
      const F i = _mm256_permutevar8x32_ps(_mm256_loadu_ps(im + base), split);
      H tr, ti;
      K::TwiddleProductHalf(Lower(r), Lower(i), c, s, &tr, &ti);
      const H ar = Upper(r), ai = Upper(i);
      const F out_r = Join(_mm_add_ps(ar, tr), _mm_sub_ps(ar, tr));
      const F out_i = Join(_mm_add_ps(ai, ti), _mm_sub_ps(ai, ti));
      _mm256_storeu_ps(re + base, _mm256_permutevar8x32_ps(out_r, join));
      _mm256_storeu_ps(im + base, _mm256_permutevar8x32_ps(out_i, join));
    }
  }
};

}  // namespace

const KernelSet kAvx2Kernels = SimdKernels<Avx2>::Set("avx2");

}  // namespace fft_kernels
}  // namespace kelvrane
