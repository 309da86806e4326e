// The AVX2 forms (this file is built with -mavx2 -mfma; call it only where
// the processor has both).
#include "bench/vector_math_x86.h"

#include "bench/vector_math.h"
#include "bench/vector_math_impl.h"

namespace kelvrane {
namespace vector_math {

__m256d Sin4(__m256d x) { return InlineSin4(x); }

__m256d Cos4(__m256d x) { return InlineCos4(x); }

void SinArrayAvx2(const double* in, double* out, int count) { SinCos<4>::Array<0>(in, out, count); }

void CosArrayAvx2(const double* in, double* out, int count) { SinCos<4>::Array<1>(in, out, count); }

}  // namespace vector_math
}  // namespace kelvrane
