#include "bench/kernel_path.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "bench/fft_kernels.h"

namespace kelvrane {
namespace {

// Only x86 builds have the x86 vector sets and only aarch64 builds the NEON
// one; an unsupported path is never picked, so these never return it.
const fft_kernels::KernelSet& KernelsOf(KernelPath path) {
  switch (path) {
#if KELVRANE_X86_KERNELS
    case KernelPath::kAvx512:
      return fft_kernels::kAvx512Kernels;
    case KernelPath::kAvx2:
      return fft_kernels::kAvx2Kernels;
#endif
#if KELVRANE_NEON_KERNELS
    case KernelPath::kNeon:
      return fft_kernels::kNeonKernels;
#endif
    default:
      return fft_kernels::kPortableKernels;
  }
}

constexpr KernelPath kAllPaths[] = {KernelPath::kPortable, KernelPath::kAvx2, KernelPath::kAvx512,
                                    KernelPath::kNeon};

// The next slower path of the same processor family, where an unsupported
// request falls back to.
KernelPath SlowerPath(KernelPath path) {
  return path == KernelPath::kAvx512 ? KernelPath::kAvx2 : KernelPath::kPortable;
}

// The fastest path this processor supports.
KernelPath BestPath() {
  for (KernelPath path : {KernelPath::kNeon, KernelPath::kAvx512, KernelPath::kAvx2}) {
    if (KernelPathSupported(path)) return path;
  }
  return KernelPath::kPortable;
}

// The path that KELVRANE_KERNEL asks for, or the fastest one when it is unset
// or names no path.
KernelPath RequestedPath() {
  const char* value = std::getenv("KELVRANE_KERNEL");
  if (value != nullptr) {
    for (KernelPath path : kAllPaths) {
      if (std::strcmp(value, KernelPathName(path)) == 0) return path;
    }
  }
  return BestPath();
}

KernelPath InitialPath() {
  KernelPath path = RequestedPath();
  while (!KernelPathSupported(path)) path = SlowerPath(path);
  return path;
}

std::atomic<int>& ActivePathSlot() {
  static std::atomic<int> slot{static_cast<int>(InitialPath())};
  return slot;
}

}  // namespace

const char* KernelPathName(KernelPath path) {
  switch (path) {
    case KernelPath::kAvx512:
      return "avx512";
    case KernelPath::kAvx2:
      return "avx2";
    case KernelPath::kNeon:
      return "neon";
    default:
      return "portable";
  }
}

void PrintTo(KernelPath path, std::ostream* os) { *os << KernelPathName(path); }

bool KernelPathSupported(KernelPath path) {
  switch (path) {
    case KernelPath::kPortable:
      return true;
#if KELVRANE_X86_KERNELS
    case KernelPath::kAvx2:
      // The compiler runtime's checks include the operating system's support
      // (XCR0).
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case KernelPath::kAvx512:
#if defined(KELVRANE_EMULATED_AVX512)
      // The tests' build whose AVX-512 loops run on SIMDe's portable forms
      // (tests/bench/emulated_avx512/), built for AVX2 and FMA.
      return KernelPathSupported(KernelPath::kAvx2);
#else
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
             __builtin_cpu_supports("avx512vl") && KernelPathSupported(KernelPath::kAvx2);
#endif
#else
    case KernelPath::kAvx2:
    case KernelPath::kAvx512:
      return false;
#endif
    case KernelPath::kNeon:
#if KELVRANE_NEON_KERNELS
      return true;
#else
      return false;
#endif
  }
  return false;
}

KernelPath ActiveKernelPath() {
  return static_cast<KernelPath>(ActivePathSlot().load(std::memory_order_relaxed));
}

bool KernelPathNarrowed() { return ActiveKernelPath() != BestPath(); }

const char* ActiveKernelName() { return KernelPathName(ActiveKernelPath()); }

bool ForceKernelPath(KernelPath path) {
  if (!KernelPathSupported(path)) return false;
  ActivePathSlot().store(static_cast<int>(path), std::memory_order_relaxed);
  return true;
}

namespace fft_kernels {

const KernelSet& ActiveKernels() { return KernelsOf(ActiveKernelPath()); }

bool AnyKernelsPackTwiddles() {
  for (KernelPath path : kAllPaths) {
    if (KernelPathSupported(path) && KernelsOf(path).pack_twiddles != nullptr) return true;
  }
  return false;
}

}  // namespace fft_kernels
}  // namespace kelvrane
