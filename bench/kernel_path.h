// Which implementation of the transform's inner loops this process uses.
//
// The engine has one set of loops per instruction set: a portable one for
// every processor, AVX2 and AVX-512 ones on x86 where the processor and the
// operating system support them, and a NEON one on 64-bit ARM (every AArch64
// processor has NEON). A path of another architecture is unsupported. All give
// the same results bit for bit. The vector paths take the signal's sines and
// the window's cosines from our own sine (vector_math.h), whose last bit can
// differ from the scalar sin/cos the portable path takes; rounded to float
// they agree on every angle of the benchmark (with glibc 2.36: every signal
// sample of iterations k = 0 .. 11999, 786 million, and every window weight
// of every size).
//
// The AVX2 path also needs FMA, the AVX-512 path F, DQ and VL on top of it.
// The best supported path is chosen on first use. The environment variable
// KELVRANE_KERNEL (portable, avx2, avx512 or neon) read at that moment narrows
// the choice: an x86 path the processor lacks falls back to the best one
// below it, and NEON where it is missing to the portable path.
//
// Threads: every function here may be called from any thread. Changing the
// path while engines are working is safe but makes their results mix paths;
// ForceKernelPath is meant for tests and benchmarks between transforms.
#ifndef KELVRANE_BENCH_KERNEL_PATH_H_
#define KELVRANE_BENCH_KERNEL_PATH_H_

#include <iosfwd>

namespace kelvrane {

enum class KernelPath { kPortable = 0, kAvx2 = 1, kAvx512 = 2, kNeon = 3 };

// Writes the path's name (GoogleTest finds it for test names and messages).
void PrintTo(KernelPath path, std::ostream* os);

// "portable", "avx2", "avx512" or "neon".
const char* KernelPathName(KernelPath path);

// True when this processor and operating system can run `path`.
bool KernelPathSupported(KernelPath path);

// The path the engine uses now.
KernelPath ActiveKernelPath();

// The name of the path the engine uses now, e.g. for the run's report.
const char* ActiveKernelName();

// True when the engine uses a path below the best this processor has (the
// environment variable or a test narrowed it): scores of such a run compare
// paths, and are not to be published.
bool KernelPathNarrowed();

// Makes the engine use `path` from now on. Returns false, changing nothing,
// when the processor cannot run it.
bool ForceKernelPath(KernelPath path);

}  // namespace kelvrane

#endif  // KELVRANE_BENCH_KERNEL_PATH_H_
