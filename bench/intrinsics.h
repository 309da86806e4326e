// The x86 intrinsics, for files built for an instruction set of their own.
// Only the compiler's declarations: no inline code of ours that could be
// compiled for one instruction set and called from code built for another.
#ifndef KELVRANE_BENCH_INTRINSICS_H_
#define KELVRANE_BENCH_INTRINSICS_H_

// GCC 12's intrinsics headers trip -Wuninitialized in their own "undefined
// vector" helpers; the warning is about the header, not its users.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#pragma GCC diagnostic pop

#endif  // KELVRANE_BENCH_INTRINSICS_H_
