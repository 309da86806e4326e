#include "common/thread_count.h"

namespace kelvrane {

Status CheckThreadCount(int32_t threads, int32_t processors) {
  if (threads < kMinThreads || threads > kMaxThreads)
    return Status::OutOfRange(kMinThreads, kMaxThreads);
  // Formed in 64 bits: twice a huge processor count must not wrap.
  if (static_cast<int64_t>(processors) * 2 < threads) return Status::TooManyThreads(processors);
  return Status();
}

}  // namespace kelvrane
