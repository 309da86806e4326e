// The scalar and portable forms: one lane for single values, two for arrays
// (SSE2 on every x86-64 processor, NEON on aarch64, plain code elsewhere).
#include "bench/vector_math.h"

#include "bench/vector_math_impl.h"

namespace kelvrane {
namespace vector_math {

double Sin(double x) {
  const SinCos<1>::D lanes = {x};
  return SinCos<1>::Evaluate<0>(lanes)[0];
}

double Cos(double x) {
  const SinCos<1>::D lanes = {x};
  return SinCos<1>::Evaluate<1>(lanes)[0];
}

void SinArray(const double* in, double* out, int count) { SinCos<2>::Array<0>(in, out, count); }

void CosArray(const double* in, double* out, int count) { SinCos<2>::Array<1>(in, out, count); }

}  // namespace vector_math
}  // namespace kelvrane
