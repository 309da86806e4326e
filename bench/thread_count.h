// The thread count a run accepts.
#ifndef KELVRANE_BENCH_THREAD_COUNT_H_
#define KELVRANE_BENCH_THREAD_COUNT_H_

#include <cstdint>

#include "common/cstring.h"

namespace kelvrane {

constexpr int32_t kMinThreads = 1;
constexpr int32_t kMaxThreads = 1024;

// The message that refuses `threads` on a machine with `processors` logical
// processors, or the empty text when the count is accepted: 1 to 1024 (the
// range message), then at most twice the processor count (twice is accepted).
CString CheckThreadCount(int32_t threads, int32_t processors);

}  // namespace kelvrane

#endif  // KELVRANE_BENCH_THREAD_COUNT_H_
