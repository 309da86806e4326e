// The AVX2 loops of sine_loops.h (built with -mavx2 -mfma).
#include "bench/intrinsics.h"

#include "bench/vector_math_impl.h"
#include "sine_loops.h"

// The names follow the x86-64 vector function ABI: d stands for AVX2, N for unmasked, 4 for the
// lanes and v for a vector argument. extern "C" keeps them unmangled, so that they link to
// libmvec.
extern "C" __m256d _ZGVdN4v_sin(__m256d);
extern "C" __m256d _ZGVdN4v_cos(__m256d);

namespace kelvrane {
namespace sine_loops {
namespace {

// The sine is a template argument, not a run-time pointer, so a function whose body is visible can
// be inlined into the loop.
template <__m256d (*kSine)(__m256d)>
void Signal(int k, float* out) {
  const __m256d pi = _mm256_set1_pd(kSignalPi);
  const __m256d divisor = _mm256_set1_pd(k + 180.0);
  const __m256d step = _mm256_set1_pd(4.0);
  __m256d index = _mm256_setr_pd(0, 1, 2, 3);
  for (int i = 0; i < kSamples; i += 4) {
    // Multiplied first, then divided, as the formula in the header has it; a precomputed pi /
    // divisor would round differently. With k = 0, lane i = 90 gives pi/2.
    const __m256d angle = _mm256_div_pd(_mm256_mul_pd(index, pi), divisor);
    _mm_storeu_ps(out + i, _mm256_cvtpd_ps(kSine(angle)));
    index = _mm256_add_pd(index, step);
  }
}

// Ours as the engine's loop has it: each vector prepared an iteration ahead
// (bench/fft_kernels_simd.h says why).
void PreparedSignal(int k, float* out) {
  const __m256d pi = _mm256_set1_pd(kSignalPi);
  const __m256d divisor = _mm256_set1_pd(k + 180.0);
  const __m256d step = _mm256_set1_pd(4.0);
  __m256d index = _mm256_setr_pd(0, 1, 2, 3);
  vector_math::Avx2Registers::Prepared prepared =
      vector_math::Avx2Registers::PrepareSin(_mm256_div_pd(_mm256_mul_pd(index, pi), divisor));
  for (int i = 0; i < kSamples; i += 4) {
    // index runs one vector ahead of i: at i = 0 it moves on to 4..7 while FinishSin still works
    // on 0..3. The last pass prepares 65536..65539, which are never stored.
    index = _mm256_add_pd(index, step);
    const vector_math::Avx2Registers::Prepared next =
        vector_math::Avx2Registers::PrepareSin(_mm256_div_pd(_mm256_mul_pd(index, pi), divisor));
    _mm_storeu_ps(out + i, _mm256_cvtpd_ps(vector_math::Avx2Registers::FinishSin(prepared)));
    prepared = next;
  }
}

template <__m256d (*kCosine)(__m256d)>
void Window(float* out) {
  const __m256d d = _mm256_set1_pd(kWindowTwoPi / kSamples);
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d step = _mm256_set1_pd(4.0);
  // Starts at 1 because the weight uses i + 1.
  __m256d index = _mm256_setr_pd(1, 2, 3, 4);
  for (int i = 0; i < kSamples / 2; i += 4) {
    const __m256d weight =
        _mm256_add_pd(_mm256_mul_pd(kCosine(_mm256_mul_pd(d, index)), half), half);
    _mm_storeu_ps(out + i, _mm256_cvtpd_ps(weight));
    index = _mm256_add_pd(index, step);
  }
}

}  // namespace

void LibmvecSignalAvx2(int k, float* out) { Signal<_ZGVdN4v_sin>(k, out); }
void OursSignalAvx2(int k, float* out) { PreparedSignal(k, out); }
void OursPlainSignalAvx2(int k, float* out) { Signal<vector_math::Avx2Registers::Sin>(k, out); }
void LibmvecWindowAvx2(float* out) { Window<_ZGVdN4v_cos>(out); }
void OursWindowAvx2(float* out) { Window<vector_math::Avx2Registers::Cos>(out); }

}  // namespace sine_loops
}  // namespace kelvrane
