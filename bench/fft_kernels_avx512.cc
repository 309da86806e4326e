// The AVX-512 loops (built with AVX-512 code generation; run only when
// KernelPathSupported(kAvx512)): fft_kernels_simd.h over 16-float vectors.
// This file includes no header with inline library code, so no out-of-line
// AVX-512 copy of a shared function can leak into the rest of the program.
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

// Supplies the 16-float operations from which SimdKernels builds its loops, most of them one
// intrinsic each. Float data is split by Lower and Upper, widened to two vectors of eight doubles,
// computed on, then narrowed and joined again. In a transform, NarrowStage finishes the sizes 32
// to 128 after the wide stages, while sizes from 256 up go through StridedLoad and Transpose on
// 16x16 tiles; below 32 points the scalar stages do the work. The traits hold no state, and each
// operation must round like the scalar loops, since all paths promise equal bits.
struct Avx512 {
  using F = __m512;
  using H = __m256;
  using D = __m512d;
  static constexpr int kLanes = 16;
  // WidePass fuses three stages only from span 64 (4*kLanes) up, where the points of a group are
  // still h/4 = 16 floats, one whole vector, apart.
  static constexpr int kWideStagesPerPass =
      3;  // 32 registers hold the eight points of three fused stages

  static KELVRANE_INLINE F LoadF(const float* p) { return _mm512_loadu_ps(p); }
  static KELVRANE_INLINE void StoreF(float* p, F v) { _mm512_storeu_ps(p, v); }
  static KELVRANE_INLINE F AddF(F a, F b) { return _mm512_add_ps(a, b); }
  static KELVRANE_INLINE F SubF(F a, F b) { return _mm512_sub_ps(a, b); }
  static KELVRANE_INLINE F DivF(F a, F b) { return _mm512_div_ps(a, b); }
  static KELVRANE_INLINE F SetF(float x) { return _mm512_set1_ps(x); }

  static KELVRANE_INLINE H LoadH(const float* p) { return _mm256_loadu_ps(p); }
  static KELVRANE_INLINE void StoreH(float* p, H v) { _mm256_storeu_ps(p, v); }
  static KELVRANE_INLINE H MulH(H a, H b) { return _mm256_mul_ps(a, b); }
  // Lane p receives lane 7-p, so that WindowOf can apply rising weights to samples that run
  // downwards in memory.
  static KELVRANE_INLINE H ReverseH(H v) {
    return _mm256_permutevar8x32_ps(v, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
  }

  // Unlike the float loads, LoadD and StoreD need a 64-byte aligned address and fault on any
  // other.
  static KELVRANE_INLINE D LoadD(const double* p) { return _mm512_load_pd(p); }
  static KELVRANE_INLINE void StoreD(double* p, D v) { _mm512_store_pd(p, v); }
  static KELVRANE_INLINE D SetD(double x) { return _mm512_set1_pd(x); }
  static KELVRANE_INLINE D IotaD(double start) {
    return _mm512_setr_pd(start, start + 1, start + 2, start + 3, start + 4, start + 5, start + 6,
                          start + 7);
  }
  static KELVRANE_INLINE D AddD(D a, D b) { return _mm512_add_pd(a, b); }
  static KELVRANE_INLINE D SubD(D a, D b) { return _mm512_sub_pd(a, b); }
  static KELVRANE_INLINE D MulD(D a, D b) { return _mm512_mul_pd(a, b); }
  static KELVRANE_INLINE D DivD(D a, D b) { return _mm512_div_pd(a, b); }
  static KELVRANE_INLINE D SqrtD(D a) { return _mm512_sqrt_pd(a); }
  // Rounds once. That equals the scalar product and subtraction only while a and b are widened
  // floats, whose product is exact in double.
  static KELVRANE_INLINE D FmSub(D a, D b, D c) { return _mm512_fmsub_pd(a, b, c); }
  static KELVRANE_INLINE D FmAdd(D a, D b, D c) { return _mm512_fmadd_pd(a, b, c); }
  using Sine = vector_math::Avx512Registers;
  using SinePrepared = Sine::Prepared;
  // Kept apart from FinishSin so that Synthesize can prepare the next vector before it finishes
  // the current one.
  static KELVRANE_INLINE SinePrepared PrepareSin(D x) { return Sine::PrepareSin(x); }
  static KELVRANE_INLINE D FinishSin(const SinePrepared& p) { return Sine::FinishSin(p); }
  static KELVRANE_INLINE D VectorCos(D x) { return Sine::Cos(x); }

  static KELVRANE_INLINE D Widen(H v) { return _mm512_cvtps_pd(v); }
  static KELVRANE_INLINE H Narrow(D v) { return _mm512_cvtpd_ps(v); }
  static KELVRANE_INLINE H Lower(F v) { return _mm512_castps512_ps256(v); }
  static KELVRANE_INLINE H Upper(F v) { return _mm512_extractf32x8_ps(v, 1); }
  // The cast leaves the upper eight lanes undefined; the insert then overwrites all of them.
  static KELVRANE_INLINE F Join(H lower, H upper) {
    return _mm512_insertf32x8(_mm512_castps256_ps512(lower), upper, 1);
  }

  // 16x16 transpose: rows[r][c] becomes rows[c][r].
  static KELVRANE_INLINE void Transpose(F rows[16]) {
    F t[16], u[16];
    // Interleaves neighbouring rows inside each 128-bit lane: t[0] starts r0c0, r1c0, r0c1, r1c1.
    for (int i = 0; i < 8; ++i) {
      t[2 * i] = _mm512_unpacklo_ps(rows[2 * i], rows[2 * i + 1]);
      t[2 * i + 1] = _mm512_unpackhi_ps(rows[2 * i], rows[2 * i + 1]);
    }
    // Now u[4*i + j] holds, for rows 4i to 4i+3, column j in its first 128-bit lane and columns
    // j+4, j+8 and j+12 in the others.
    for (int i = 0; i < 4; ++i) {
      u[4 * i + 0] = _mm512_shuffle_ps(t[4 * i + 0], t[4 * i + 2], 0x44);
      u[4 * i + 1] = _mm512_shuffle_ps(t[4 * i + 0], t[4 * i + 2], 0xEE);
      u[4 * i + 2] = _mm512_shuffle_ps(t[4 * i + 1], t[4 * i + 3], 0x44);
      u[4 * i + 3] = _mm512_shuffle_ps(t[4 * i + 1], t[4 * i + 3], 0xEE);
    }
    // Selector 0x88 takes 128-bit lanes 0 and 2 of both operands, 0xDD lanes 1 and 3. Thus v0 and
    // v2 hold columns j and j+8, v1 and v3 columns j+4 and j+12, and the second round separates
    // each pair.
    for (int j = 0; j < 4; ++j) {
      const F v0 = _mm512_shuffle_f32x4(u[j], u[4 + j], 0x88);
      const F v1 = _mm512_shuffle_f32x4(u[j], u[4 + j], 0xDD);
      const F v2 = _mm512_shuffle_f32x4(u[8 + j], u[12 + j], 0x88);
      const F v3 = _mm512_shuffle_f32x4(u[8 + j], u[12 + j], 0xDD);
      rows[j] = _mm512_shuffle_f32x4(v0, v2, 0x88);
      rows[8 + j] = _mm512_shuffle_f32x4(v0, v2, 0xDD);
      rows[4 + j] = _mm512_shuffle_f32x4(v1, v3, 0x88);
      rows[12 + j] = _mm512_shuffle_f32x4(v1, v3, 0xDD);
    }
  }

  // table[kStride*p] for p = 0..15: kStride full vectors loaded (the entries
  // in between are read and dropped) and their wanted lanes gathered by
  // permutes, which is quicker here than the gather instruction.
  template <int kStride>
  static KELVRANE_INLINE F StridedLoad(const float* table) {
    if constexpr (kStride == 1) {
      return _mm512_loadu_ps(table);
    } else {
      constexpr int kPerPair = 32 / kStride;  // wanted lanes in two vectors
      // Entries stay below 32, the reach of a two-vector permute. For stride 8 they are 0, 8, 16,
      // 24, repeated four times.
      alignas(64) static constexpr int32_t kLanesOfPair[16] = {
          (0 % kPerPair) * kStride,  (1 % kPerPair) * kStride,  (2 % kPerPair) * kStride,
          (3 % kPerPair) * kStride,  (4 % kPerPair) * kStride,  (5 % kPerPair) * kStride,
          (6 % kPerPair) * kStride,  (7 % kPerPair) * kStride,  (8 % kPerPair) * kStride,
          (9 % kPerPair) * kStride,  (10 % kPerPair) * kStride, (11 % kPerPair) * kStride,
          (12 % kPerPair) * kStride, (13 % kPerPair) * kStride, (14 % kPerPair) * kStride,
          (15 % kPerPair) * kStride};
      const __m512i index = _mm512_load_si512(kLanesOfPair);
      // Only the first kPerPair lanes are final here; the rest are repeats that the loop replaces.
      // Stride 2 needs no loop, as one pair holds all 16 wanted entries.
      F result = _mm512_permutex2var_ps(_mm512_loadu_ps(table), index, _mm512_loadu_ps(table + 16));
#pragma GCC unroll 4
      for (int k = 1; k < kStride / 2; ++k) {
        const F part = _mm512_permutex2var_ps(_mm512_loadu_ps(table + 32 * k), index,
                                              _mm512_loadu_ps(table + 32 * k + 16));
        // For stride 8 and k = 2 this is 0xF << 8 = 0x0F00, so lanes 8 to 11 come from the third
        // pair.
        const __mmask16 lanes = static_cast<__mmask16>(((1u << kPerPair) - 1) << (k * kPerPair));
        result = _mm512_mask_blend_ps(lanes, result, part);
      }
      return result;
    }
  }

  // A stage of span 1, 2, 4 or 8 (n >= 32): each block of 32 points holds
  // 16/h groups; its a and b halves are gathered into one vector each, and
  // every lane reads its group's twiddle pair.
  template <class K>
  static void NarrowStage(float* re, float* im, int m, int h, const float* cos_table,
                          const float* sin_table) {
    const int n = 1 << m;
    // The alignment is required by the aligned index loads below.
    alignas(64) int32_t a_lanes[16], b_lanes[16], low_out[16], high_out[16], twiddle_lanes[16];
    for (int l = 0; l < 16; ++l) {
      // Lane l stands for one butterfly: with h = 2, lane 5 is group 2, offset 1, so a is point 9
      // and b point 11.
      a_lanes[l] = 2 * h * (l / h) + l % h;
      b_lanes[l] = a_lanes[l] + h;
      twiddle_lanes[l] = static_cast<int32_t>(ReverseBits(l / h, m - 1));
    }
    for (int e = 0; e < 32; ++e) {
      const int group = e / (2 * h), offset = e % (2 * h);
      // Inverts the split: sources 0 to 15 name sums, 16 to 31 differences. With h = 2, point 11
      // has group 2 and offset 3, hence source 21, lane 5 of the differences.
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
      // The block's first group is a multiple of 16/h, so its bits and those of l/h never overlap,
      // and adding the two reversed numbers gives the reversal of their sum.
      const __m512i u = _mm512_add_epi32(
          _mm512_set1_epi32(static_cast<int32_t>(ReverseBits(group, m - 1))), twiddle_offsets);
      // Lanes of one group gather the same entry; for h = 8 only two distinct cosines are read.
      // The scale 4 is the size of a float.
      const F c = _mm512_i32gather_ps(u, cos_table, 4);
      const F s = _mm512_i32gather_ps(u, sin_table, 4);
      const typename K::Twiddles w{Widen(Lower(c)), Widen(Upper(c)), Widen(Lower(s)),
                                   Widen(Upper(s))};
      // The whole block is loaded before anything is stored, because the results go back to the
      // same 32 points.
      const F r0 = _mm512_loadu_ps(re + base), r1 = _mm512_loadu_ps(re + base + 16);
      const F i0 = _mm512_loadu_ps(im + base), i1 = _mm512_loadu_ps(im + base + 16);
      const F ar = _mm512_permutex2var_ps(r0, a_index, r1);
      const F br = _mm512_permutex2var_ps(r0, b_index, r1);
      const F ai = _mm512_permutex2var_ps(i0, a_index, i1);
      const F bi = _mm512_permutex2var_ps(i0, b_index, i1);
      F tr, ti;
      K::TwiddleProduct(br, bi, w, &tr, &ti);
      // The sums and differences are taken in float, after the product was rounded, as in
      // ButterflyStage.
      const F sum_r = _mm512_add_ps(ar, tr), diff_r = _mm512_sub_ps(ar, tr);
      const F sum_i = _mm512_add_ps(ai, ti), diff_i = _mm512_sub_ps(ai, ti);
      _mm512_storeu_ps(re + base, _mm512_permutex2var_ps(sum_r, low_index, diff_r));
      _mm512_storeu_ps(re + base + 16, _mm512_permutex2var_ps(sum_r, high_index, diff_r));
      _mm512_storeu_ps(im + base, _mm512_permutex2var_ps(sum_i, low_index, diff_i));
      _mm512_storeu_ps(im + base + 16, _mm512_permutex2var_ps(sum_i, high_index, diff_i));
    }
  }
};

}  // namespace

// Avx512 does not define kStagesFromMemory, so Set leaves the twiddle-packing entry null and
// Transform never reads its packed argument.
const KernelSet kAvx512Kernels = SimdKernels<Avx512>::Set("avx512");

}  // namespace fft_kernels
}  // namespace kelvrane
