// The AVX2 arrays (this file is built with -mavx2 -mfma; call them only where
// the processor has both).
#include "bench/intrinsics.h"

#include "bench/vector_math.h"
#include "bench/vector_math_impl.h"

namespace kelvrane {
namespace vector_math {

void SinArrayAvx2(const double* in, double* out, int count) { SinCos<4>::Array<0>(in, out, count); }

void CosArrayAvx2(const double* in, double* out, int count) { SinCos<4>::Array<1>(in, out, count); }

}  // namespace vector_math
}  // namespace kelvrane
