// The AVX-512 intrinsics for a processor without AVX-512: SIMDe's portable
// forms under the intrinsics' own names, for the second build of the AVX-512
// loops that the tests run on AVX2 machines (see ../CMakeLists.txt). Built
// for AVX2 and FMA, SIMDe does each 512-bit operation as two 256-bit
// instructions where it can; its fused multiply-adds stay fused only that
// way, hence the checks below.
//
// SIMDe 0.7.4 lacks a few of the intrinsics the loops use; they follow, each
// with Intel's definition, built on AVX2 instructions that round as the
// AVX-512 one does.
#ifndef KELVRANE_TESTS_BENCH_EMULATED_AVX512_SIMDE_AVX512_H_
#define KELVRANE_TESTS_BENCH_EMULATED_AVX512_SIMDE_AVX512_H_

#if !defined(__AVX2__) || !defined(__FMA__)
#error "the emulated AVX-512 build needs -mavx2 -mfma (fused multiply-adds must stay fused)"
#endif
#if defined(__AVX512F__)
#error "the emulated AVX-512 build is for code built without AVX-512"
#endif

#include <cstdint>
#include <cstring>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/avx512.h>
#pragma GCC diagnostic pop

// The 512-bit fused multiply-adds go through simde_mm256_fmadd_pd, one
// vfmadd instruction per half, only when the natural vector size is 256 bits;
// above it SIMDe writes a*b + c, which this build rounds twice.
#if !defined(SIMDE_X86_FMA_NATIVE) || !SIMDE_NATURAL_VECTOR_SIZE_LE(256)
#error "SIMDe would emulate the 512-bit fused multiply-adds unfused here"
#endif

namespace kelvrane {
namespace emulated_avx512 {
namespace {

// VCVTPS2PD zmm, ymm: dst[j] = (double) a[j], j = 0..7 (exact).
[[gnu::always_inline]] inline __m512d CvtpsPd(__m256 a) {
  return _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_cvtps_pd(_mm256_castps256_ps128(a))),
                            _mm256_cvtps_pd(_mm256_extractf128_ps(a, 1)), 1);
}

// VCVTPD2PS ymm, zmm: dst[j] = (float) a[j], j = 0..7, rounded as MXCSR.RC
// says (to nearest here): VCVTPD2PS ymm of each half rounds the same way.
[[gnu::always_inline]] inline __m256 CvtpdPs(__m512d a) {
  const __m128 lower = _mm256_cvtpd_ps(_mm512_castpd512_pd256(a));
  const __m128 upper = _mm256_cvtpd_ps(_mm512_extractf64x4_pd(a, 1));
  return _mm256_insertf128_ps(_mm256_castps128_ps256(lower), upper, 1);
}

// VGATHERDPS zmm: dst[j] = the float at base_addr + SignExtend(vindex[j]) *
// scale, j = 0..15 (scale 1, 2, 4 or 8).
[[gnu::always_inline]] inline __m512 I32gatherPs(__m512i vindex, const void* base_addr, int scale) {
  alignas(64) int32_t index[16];
  alignas(64) float result[16];
  _mm512_store_si512(index, vindex);
  const char* base = static_cast<const char*>(base_addr);
  for (int j = 0; j < 16; ++j) {
    std::memcpy(&result[j], base + static_cast<int64_t>(index[j]) * scale, sizeof(float));
  }
  return _mm512_load_ps(result);
}

}  // namespace
}  // namespace emulated_avx512
}  // namespace kelvrane

// The compilers' headers declare these too, Clang's some of them as macros.
#undef _mm512_cvtps_pd
#undef _mm512_cvtpd_ps
#undef _mm512_extractf32x8_ps
#undef _mm512_i32gather_ps
#undef _mm512_shuffle_f32x4
#define _mm512_cvtps_pd(a) ::kelvrane::emulated_avx512::CvtpsPd(a)
#define _mm512_cvtpd_ps(a) ::kelvrane::emulated_avx512::CvtpdPs(a)
// VEXTRACTF32X8 ymm, zmm, imm8: the lower (imm8 bit 0 clear) or upper eight
// floats of a. A macro: the half must be a constant where SIMDe is called.
#define _mm512_extractf32x8_ps(a, imm8) \
  _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(a), (imm8)&1))
#define _mm512_i32gather_ps(vindex, base_addr, scale) \
  ::kelvrane::emulated_avx512::I32gatherPs(vindex, base_addr, scale)
// SIMDe has it, but not under the intrinsic's name: dst's 128-bit lanes are
// a's lanes imm8[1:0] and imm8[3:2], then b's lanes imm8[5:4] and imm8[7:6].
#define _mm512_shuffle_f32x4(a, b, imm8) simde_mm512_shuffle_f32x4(a, b, imm8)

#endif  // KELVRANE_TESTS_BENCH_EMULATED_AVX512_SIMDE_AVX512_H_
