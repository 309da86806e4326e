// The NEON loops for 64-bit ARM: fft_kernels_simd.h over 4-float vectors.
// Every AArch64 processor has NEON (Advanced SIMD) with double-precision
// lanes, so this file needs no special code generation flags and is built
// only for aarch64. The signal's sines and the window's cosines are our own
// (vector_math_impl.h, two doubles a step), inlined into the loops.
#include <arm_neon.h>

#include "bench/fft_kernels.h"
#include "bench/fft_kernels_simd.h"
#include "bench/vector_math_impl.h"

namespace kelvrane {
namespace fft_kernels {
namespace {

using SineLanes = vector_math::SinCos<2>;

struct Neon {
  using F = float32x4_t;
  using H = float32x2_t;
  using D = float64x2_t;
  static constexpr int kLanes = 4;
  static constexpr int kWideStagesPerPass = 2;  // two fused stages, as measured so far on this path

  static KELVRANE_INLINE F LoadF(const float* p) { return vld1q_f32(p); }
  static KELVRANE_INLINE void StoreF(float* p, F v) { vst1q_f32(p, v); }
  static KELVRANE_INLINE F AddF(F a, F b) { return vaddq_f32(a, b); }
  static KELVRANE_INLINE F SubF(F a, F b) { return vsubq_f32(a, b); }
  static KELVRANE_INLINE F DivF(F a, F b) { return vdivq_f32(a, b); }
  static KELVRANE_INLINE F SetF(float x) { return vdupq_n_f32(x); }

  static KELVRANE_INLINE H LoadH(const float* p) { return vld1_f32(p); }
  static KELVRANE_INLINE void StoreH(float* p, H v) { vst1_f32(p, v); }
  static KELVRANE_INLINE H MulH(H a, H b) { return vmul_f32(a, b); }
  static KELVRANE_INLINE H ReverseH(H v) { return vrev64_f32(v); }

  static KELVRANE_INLINE D LoadD(const double* p) { return vld1q_f64(p); }
  static KELVRANE_INLINE void StoreD(double* p, D v) { vst1q_f64(p, v); }
  static KELVRANE_INLINE D SetD(double x) { return vdupq_n_f64(x); }
  static KELVRANE_INLINE D IotaD(double start) {
    const double lanes[2] = {start, start + 1};
    return vld1q_f64(lanes);
  }
  static KELVRANE_INLINE D AddD(D a, D b) { return vaddq_f64(a, b); }
  static KELVRANE_INLINE D SubD(D a, D b) { return vsubq_f64(a, b); }
  static KELVRANE_INLINE D MulD(D a, D b) { return vmulq_f64(a, b); }
  static KELVRANE_INLINE D DivD(D a, D b) { return vdivq_f64(a, b); }
  static KELVRANE_INLINE D SqrtD(D a) { return vsqrtq_f64(a); }
  // a*b - c and a*b + c with the product rounded first, like the plain code.
  // a and b are widened floats, so the product is exact and a fused form
  // would give the same numbers; but NEON's fused forms take the addend's NaN
  // before the product's and can only subtract by negating (which flips a
  // NaN's sign), so a NaN would come out with other bits than the plain
  // code's. Unfused, NaNs propagate operand for operand as there.
  static KELVRANE_INLINE D FmSub(D a, D b, D c) { return vsubq_f64(vmulq_f64(a, b), c); }
  static KELVRANE_INLINE D FmAdd(D a, D b, D c) { return vaddq_f64(vmulq_f64(a, b), c); }
  using SinePrepared = SineLanes::Prepared;
  static KELVRANE_INLINE SinePrepared PrepareSin(D x) {
    return SineLanes::Prepare<0>(__builtin_bit_cast(SineLanes::D, x));
  }
  static KELVRANE_INLINE D FinishSin(const SinePrepared& p) {
    return __builtin_bit_cast(D, SineLanes::Finish<0>(p));
  }
  static KELVRANE_INLINE D VectorCos(D x) {
    return __builtin_bit_cast(D, SineLanes::Evaluate<1>(__builtin_bit_cast(SineLanes::D, x)));
  }

  static KELVRANE_INLINE D Widen(H v) { return vcvt_f64_f32(v); }
  // Rounds to nearest (the rounding mode the program never changes).
  static KELVRANE_INLINE H Narrow(D v) { return vcvt_f32_f64(v); }
  static KELVRANE_INLINE H Lower(F v) { return vget_low_f32(v); }
  static KELVRANE_INLINE H Upper(F v) { return vget_high_f32(v); }
  static KELVRANE_INLINE F Join(H lower, H upper) { return vcombine_f32(lower, upper); }

  // 4x4 transpose: rows[r][c] becomes rows[c][r]; pairs of lanes first, then
  // pairs of pairs.
  static KELVRANE_INLINE void Transpose(F rows[4]) {
    const F t0 = vtrn1q_f32(rows[0], rows[1]), t1 = vtrn2q_f32(rows[0], rows[1]);
    const F t2 = vtrn1q_f32(rows[2], rows[3]), t3 = vtrn2q_f32(rows[2], rows[3]);
    const float64x2_t w0 = vreinterpretq_f64_f32(t0), w1 = vreinterpretq_f64_f32(t1);
    const float64x2_t w2 = vreinterpretq_f64_f32(t2), w3 = vreinterpretq_f64_f32(t3);
    rows[0] = vreinterpretq_f32_f64(vtrn1q_f64(w0, w2));
    rows[1] = vreinterpretq_f32_f64(vtrn1q_f64(w1, w3));
    rows[2] = vreinterpretq_f32_f64(vtrn2q_f64(w0, w2));
    rows[3] = vreinterpretq_f32_f64(vtrn2q_f64(w1, w3));
  }

  // table[kStride*p] for p = 0..3 (the tile stages use strides 1 and 2).
  template <int kStride>
  static KELVRANE_INLINE F StridedLoad(const float* table) {
    static_assert(kStride == 1 || kStride == 2);
    if constexpr (kStride == 1) {
      return vld1q_f32(table);
    } else {
      return vld2q_f32(table).val[0];
    }
  }

  // Only 8 points take this (16 and more go through the register tiles):
  // the plain stage.
  template <class K>
  static void NarrowStage(float* re, float* im, int m, int h, const float* cos_table,
                          const float* sin_table) {
    ButterflyStage(re, im, 1 << m, h, cos_table, sin_table);
  }
};

}  // namespace

const KernelSet kNeonKernels = SimdKernels<Neon>::Set("neon");

}  // namespace fft_kernels
}  // namespace kelvrane
