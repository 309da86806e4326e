// The scalar sine and cosine of the portable loops, the twiddle tables and
// the reference engine. glibc's are correctly rounded on the benchmark's
// angles as far as float can tell; MinGW's go through the x87 unit and miss
// by up to 25 float steps (76,621 of the signal's 26,214,400 values), so
// where the build says the C library can't be trusted
// (KELVRANE_OWN_SCALAR_SINE) ours stand in (bench/vector_math.h).
#ifndef KELVRANE_BENCH_SCALAR_SINE_H_
#define KELVRANE_BENCH_SCALAR_SINE_H_

#include <cmath>

#include "bench/vector_math.h"

namespace kelvrane {

inline double ScalarSin(double x) {
#if KELVRANE_OWN_SCALAR_SINE
  return vector_math::Sin(x);
#else
  return std::sin(x);
#endif
}

inline double ScalarCos(double x) {
#if KELVRANE_OWN_SCALAR_SINE
  return vector_math::Cos(x);
#else
  return std::cos(x);
#endif
}

}  // namespace kelvrane

#endif  // KELVRANE_BENCH_SCALAR_SINE_H_
