// The AVX-512 forms (this file is built with -mavx512f; call it only where
// the processor and the operating system support AVX-512F).
#include "bench/vector_math_x86.h"

#include "bench/vector_math.h"
#include "bench/vector_math_impl.h"

namespace kelvrane {
namespace vector_math {

__m512d Sin8(__m512d x) { return InlineSin8(x); }

__m512d Cos8(__m512d x) { return InlineCos8(x); }

void SinArrayAvx512(const double* in, double* out, int count) {
  SinCos<8>::Array<0>(in, out, count);
}

void CosArrayAvx512(const double* in, double* out, int count) {
  SinCos<8>::Array<1>(in, out, count);
}

}  // namespace vector_math
}  // namespace kelvrane
