// The processor's time-stamp counter.
#ifndef KELVRANE_COMMON_TSC_H_
#define KELVRANE_COMMON_TSC_H_

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace kelvrane {

// One RDTSC: EDX:EAX as one 64-bit value, EDX the upper half. No fence and no
// system call, so two readings on the same processor bracket exactly the work
// between them. On a processor without such a counter it returns 0, so every
// rate derived from two readings is 0.
inline uint64_t ReadTimeStampCounter() {
#if defined(__x86_64__) || (defined(__i386__) && defined(__TSC__))
  return __rdtsc();
#else
  return 0;
#endif
}

}  // namespace kelvrane

#endif  // KELVRANE_COMMON_TSC_H_
