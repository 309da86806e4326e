// The AVX-512 arrays (this file is built with -mavx512f; call them only where
// the processor and the operating system support AVX-512F).
#include "bench/intrinsics.h"

#include "bench/vector_math.h"
#include "bench/vector_math_impl.h"

namespace kelvrane {
namespace vector_math {

void SinArrayAvx512(const double* in, double* out, int count) {
  SinCos<8>::Array<0>(in, out, count);
}

void CosArrayAvx512(const double* in, double* out, int count) {
  SinCos<8>::Array<1>(in, out, count);
}

}  // namespace vector_math
}  // namespace kelvrane
