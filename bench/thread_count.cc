#include "bench/thread_count.h"

#include "common/messages.h"

namespace kelvrane {

CString CheckThreadCount(int32_t threads, int32_t processors) {
  if (threads < kMinThreads || threads > kMaxThreads) {
    return FormatMessageText(kMsgIntegerRange, {DecimalText(kMinThreads), DecimalText(kMaxThreads)});
  }
  // Formed in 64 bits: twice a huge processor count must not wrap.
  if (static_cast<int64_t>(processors) * 2 < threads) return kMsgTooManyThreads;
  return {};
}

}  // namespace kelvrane
