// The AVX-512 loops of sine_loops.h (built with -mavx512f).
#include "bench/intrinsics.h"

#include "bench/vector_math_impl.h"
#include "sine_loops.h"

// As in the AVX2 file, but e stands for AVX-512 and 8 for the lanes; the vector ABI fixes these
// spellings, so they can't be changed to suit our naming.
extern "C" __m512d _ZGVeN8v_sin(__m512d);
extern "C" __m512d _ZGVeN8v_cos(__m512d);

namespace kelvrane {
namespace sine_loops {
namespace {

// Writes kSamples floats to out, which needs no alignment. kSamples is a multiple of 8, so no tail
// is left over.
template <__m512d (*kSine)(__m512d)>
void Signal(int k, float* out) {
  const __m512d pi = _mm512_set1_pd(kSignalPi);
  const __m512d divisor = _mm512_set1_pd(k + 180.0);
  const __m512d step = _mm512_set1_pd(8.0);
  __m512d index = _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7);
  for (int i = 0; i < kSamples; i += 8) {
    const __m512d angle = _mm512_div_pd(_mm512_mul_pd(index, pi), divisor);
    // Eight doubles narrow to eight floats, which fill half a register; hence the 256-bit store.
    _mm256_storeu_ps(out + i, _mm512_cvtpd_ps(kSine(angle)));
    // The lanes hold whole numbers, which a double represents exactly at this size, so repeated
    // adding gathers no rounding error.
    index = _mm512_add_pd(index, step);
  }
}

// Ours as the engine's loop has it: each vector prepared an iteration ahead
// (bench/fft_kernels_simd.h says why).
void PreparedSignal(int k, float* out) {
  const __m512d pi = _mm512_set1_pd(kSignalPi);
  const __m512d divisor = _mm512_set1_pd(k + 180.0);
  const __m512d step = _mm512_set1_pd(8.0);
  __m512d index = _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7);
  // Prepared before the loop, because each pass finishes what the one before it prepared.
  vector_math::Avx512Registers::Prepared prepared =
      vector_math::Avx512Registers::PrepareSin(_mm512_div_pd(_mm512_mul_pd(index, pi), divisor));
  for (int i = 0; i < kSamples; i += 8) {
    index = _mm512_add_pd(index, step);
    const vector_math::Avx512Registers::Prepared next =
        vector_math::Avx512Registers::PrepareSin(_mm512_div_pd(_mm512_mul_pd(index, pi), divisor));
    _mm256_storeu_ps(out + i, _mm512_cvtpd_ps(vector_math::Avx512Registers::FinishSin(prepared)));
    // Handed on only after FinishSin has used the old value; swapped earlier, out + i would
    // receive the sines of i + 8.
    prepared = next;
  }
}

template <__m512d (*kCosine)(__m512d)>
void Window(float* out) {
  const __m512d d = _mm512_set1_pd(kWindowTwoPi / kSamples);
  const __m512d half = _mm512_set1_pd(0.5);
  const __m512d step = _mm512_set1_pd(8.0);
  __m512d index = _mm512_setr_pd(1, 2, 3, 4, 5, 6, 7, 8);
  // The last lane is 32768, half of kSamples: its angle is about pi, its cosine about -1 and its
  // weight about 0.
  for (int i = 0; i < kSamples / 2; i += 8) {
    const __m512d weight =
        _mm512_add_pd(_mm512_mul_pd(kCosine(_mm512_mul_pd(d, index)), half), half);
    _mm256_storeu_ps(out + i, _mm512_cvtpd_ps(weight));
    index = _mm512_add_pd(index, step);
  }
}

}  // namespace

void LibmvecSignalAvx512(int k, float* out) { Signal<_ZGVeN8v_sin>(k, out); }
void OursSignalAvx512(int k, float* out) { PreparedSignal(k, out); }
void OursPlainSignalAvx512(int k, float* out) { Signal<vector_math::Avx512Registers::Sin>(k, out); }
void LibmvecWindowAvx512(float* out) { Window<_ZGVeN8v_cos>(out); }
void OursWindowAvx512(float* out) { Window<vector_math::Avx512Registers::Cos>(out); }

}  // namespace sine_loops
}  // namespace kelvrane
