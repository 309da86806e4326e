// The processor's time-stamp counter.
#ifndef KELVRANE_COMMON_TSC_H_
#define KELVRANE_COMMON_TSC_H_

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

namespace kelvrane {

// One RDTSC: EDX:EAX as one 64-bit value, EDX the upper half. No fence and no
// system call, so two readings on the same processor bracket exactly the work
// between them. On a processor without such a counter it returns 0, so every
// rate derived from two readings is 0.
inline uint64_t ReadTimeStampCounter() {
#if defined(__x86_64__)
  return __rdtsc();  // every x86-64 processor has the counter
#elif defined(__i386__)
  // Before the Pentium there was no counter and RDTSC faults: ask once.
  static const bool has_counter = [] {
    unsigned eax, ebx, ecx, edx;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (edx & (1u << 4)) != 0;
  }();
  return has_counter ? __rdtsc() : 0;
#else
  return 0;
#endif
}

}  // namespace kelvrane

#endif  // KELVRANE_COMMON_TSC_H_
