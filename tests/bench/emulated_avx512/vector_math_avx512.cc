// bench/vector_math_avx512.cc as it is, over SIMDe's AVX-512 (see
// simde_avx512.h), for processors without AVX-512.
#include "tests/bench/emulated_avx512/simde_avx512.h"

// The product file itself, not a copy of it.
#include "bench/vector_math_avx512.cc"  // NOLINT(bugprone-suspicious-include)
