// The thread count a run accepts: the run's capacity and the rule of twice
// the processor count. The window and the command line check a count before a
// run, and publish/ checks a submitted one, so the rule sits below all of
// them.
#ifndef KELVRANE_COMMON_THREAD_COUNT_H_
#define KELVRANE_COMMON_THREAD_COUNT_H_

#include <cstdint>

#include "common/status.h"

namespace kelvrane {

constexpr int32_t kMinThreads = 1;
// The capacity of a run: its tables have this many worker entries.
constexpr int32_t kMaxThreads = 1024;

// The refusal of more threads than twice the processor count (a
// Status::Refused reason): lower() is the processor count, upper() the limit.
inline constexpr char kTooManyThreadsReason[] = "too_many_threads";

// Whether a run may use `threads` workers on a machine with `processors`
// logical processors: kOutOfRange outside kMinThreads..kMaxThreads, then
// kTooManyThreadsReason above twice the processor count (twice is accepted).
Status CheckThreadCount(int32_t threads, int32_t processors);

}  // namespace kelvrane

#endif  // KELVRANE_COMMON_THREAD_COUNT_H_
