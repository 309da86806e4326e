// Workers that run on one given processor only: a run measured on that
// processor alone, for comparing a machine's processors with each other.
#ifndef KELVRANE_BENCH_PINNED_LAUNCHER_H_
#define KELVRANE_BENCH_PINNED_LAUNCHER_H_

#include "bench/benchmark_run.h"

namespace kelvrane {

class PinnedWorkerThreadLauncher final : public WorkerThreadLauncher {
 public:
  // `processor`: a system processor number (common/processors_current.h).
  explicit PinnedWorkerThreadLauncher(int processor) : m_processor(processor) {}
  // Each thread binds itself to the processor before it calls proc. Should the
  // system refuse the binding, the thread runs where it may: the worker's own
  // record of its processors shows that.
  int Start(unsigned int (*proc)(void*), void* arg, Handle* handle) override;
  void Join(Handle handle) override;

 private:
  int m_processor;
};

}  // namespace kelvrane

#endif  // KELVRANE_BENCH_PINNED_LAUNCHER_H_
