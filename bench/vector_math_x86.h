// Register forms of vector_math.h's sine and cosine for loops built with
// AVX2 or AVX-512: the same signatures as glibc's _ZGVdN4v_sin/_cos and
// _ZGVeN8v_sin/_cos. Only declarations: a file may include this whatever
// instruction set it is built for, but calls one group only from code built
// for (and run on) that instruction set.
#ifndef KELVRANE_BENCH_VECTOR_MATH_X86_H_
#define KELVRANE_BENCH_VECTOR_MATH_X86_H_

#include "bench/intrinsics.h"

namespace kelvrane {
namespace vector_math {

// Defined in vector_math_avx2.cc (built with -mavx2 -mfma).
__m256d Sin4(__m256d x);
__m256d Cos4(__m256d x);

// Defined in vector_math_avx512.cc (built with -mavx512f).
__m512d Sin8(__m512d x);
__m512d Cos8(__m512d x);

}  // namespace vector_math
}  // namespace kelvrane

#endif  // KELVRANE_BENCH_VECTOR_MATH_X86_H_
