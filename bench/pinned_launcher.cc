/*
 * Passes a heap-allocated record to the new thread, whose trampoline frees it, binds the thread
 * and then runs the worker's procedure.
 */
#include "bench/pinned_launcher.h"

#include "common/processors.h"
#include "common/processors_current.h"

namespace kelvrane {
namespace {

struct PinnedCall {
  unsigned int (*proc)(void*);
  void* arg;
  int processor;
};

unsigned int PinnedTrampoline(void* raw) {
  const PinnedCall call = *static_cast<PinnedCall*>(raw);
  // The copy above lets the record go before proc runs, however long that takes.
  delete static_cast<PinnedCall*>(raw);
  (void)BindCurrentThreadToProcessor(call.processor);
  return call.proc(call.arg);
}

}  // namespace

int PinnedWorkerThreadLauncher::Start(unsigned int (*proc)(void*), void* arg, Handle* handle) {
  // On the heap because Start may return before the new thread reads it.
  auto* call = new PinnedCall{proc, arg, m_processor};
  ThreadHandle thread = 0;
  if (const int err = StartThreadOnProcessProcessors(&PinnedTrampoline, call, &thread)) {
    delete call;  // the thread never started
    return err;
  }
  *handle = static_cast<Handle>(thread);
  return 0;
}

void PinnedWorkerThreadLauncher::Join(Handle handle) {
  JoinThread(static_cast<ThreadHandle>(handle));
}

}  // namespace kelvrane
