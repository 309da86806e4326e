#include "common/thread_count.h"

#include <string>

namespace kelvrane {

Status CheckThreadCount(int32_t threads, int32_t processors) {
  if (threads < kMinThreads || threads > kMaxThreads)
    return Status::OutOfRange(kMinThreads, kMaxThreads);
  // Formed in 64 bits: twice a huge processor count must not wrap.
  const int64_t limit = static_cast<int64_t>(processors) * 2;
  if (limit < threads) {
    return Status::Refused(kTooManyThreadsReason,
                           "at most " + std::to_string(limit) + " on this machine (twice its " +
                               std::to_string(processors) + " logical processors)",
                           processors, limit);
  }
  return Status();
}

}  // namespace kelvrane
