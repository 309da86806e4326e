// CBenchmarkRun: one benchmark run, from the score reset to the clock text.
//
// Run() starts `threads` workers one at a time, each of which transforms a
// freshly synthesised 65536-sample signal again and again; after a little
// more than 3000 ms it stops and joins them and scales their total count of
// completed transforms to exactly 3000 ms. Over the same interval it reads the
// processor's cycle counter and turns the ticks into a clock text in GHz.
//
// Threads: Run() blocks its caller (the controller) for about 3 s and binds
// the calling thread to the process's first processor for good, so that both
// counter readings come from one processor's counter. Workers run on every
// processor of the process. The object must not be used by another thread
// while Run() runs; the public fields are for the controller's thread only,
// outside Run(). No lock is taken: the two flags are atomic and each entry of
// m_nWorkerIterations is read only after its worker has been joined.
//
// Failure: a worker thread that cannot be created ends the run early: the
// workers already started are stopped and joined, m_nScore and m_strClock keep
// their earlier values and Run() returns kThreadCreationFailed. RequestStop()
// ends a run the same way, with kInterrupted.
#ifndef KELVRANE_BENCH_BENCHMARK_RUN_H_
#define KELVRANE_BENCH_BENCHMARK_RUN_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bench/clock.h"
#include "bench/thread_count.h"
#include "common/core_type.h"
#include "common/cstring.h"
#include "common/processors_current.h"
#include "common/status.h"

namespace kelvrane {

class CBenchmarkRun;

// What a starting worker receives. The controller keeps one record per run
// and refills it for each worker only after the previous one has taken it.
struct WorkerStartParams {
  CBenchmarkRun* run;
  int32_t index;
};

// Thread entry: reads the record and calls run->RunWorker(index). Returns 1.
unsigned int WorkerThreadProc(void* params);

// Creates and joins the workers' threads. The default uses the system's
// threads (common/processors.h); tests substitute failures.
class WorkerThreadLauncher {
 public:
  using Handle = uint64_t;
  virtual ~WorkerThreadLauncher() = default;
  // Starts proc(arg) on a new thread. Returns 0 and sets *handle, or an errno
  // value when no thread could be created (proc is then never called).
  virtual int Start(unsigned int (*proc)(void*), void* arg, Handle* handle) = 0;
  // Waits until the thread has ended and releases it.
  virtual void Join(Handle handle) = 0;
};
WorkerThreadLauncher& SystemWorkerThreadLauncher();

// Per-worker figures of the last run, beyond the transform count.
struct WorkerReport {
  int32_t transforms = 0;
  // CPU time the worker's thread received divided by the wall time of its
  // loop; well below 1 means another program took its processor.
  double cpu_share = 0.0;
  // The worker's transforms by the processor each was done on (noted once per
  // transform), in increasing processor order; -1 where the system could not
  // say.
  std::vector<ProcessorShare> processors;
};

// Why a run is disturbed, as the JSON output names it.
inline constexpr char kDisturbedByCpuShare[] = "cpu_share";
inline constexpr char kDisturbedByCoreTypes[] = "core_types";

struct RunReport {
  int32_t threads = 0;
  int64_t transforms = 0;      // raw total of completed transforms
  int64_t elapsed_ms = 0;      // the time the score was scaled with
  double megacycles = 0.0;     // counter ticks over the run / 1e6
  std::vector<WorkerReport> workers;
  // True when some worker got less than kMinCpuShare of the processor time it
  // could have had (all of it, or its share when workers outnumber processors),
  // or when the workers mixed core types (SetProcessorCoreTypes).
  bool disturbed = false;
  // Every reason the run is disturbed, when it is (see kDisturbedBy...).
  std::vector<std::string> disturbed_reasons;
};

class CBenchmarkRun {
 public:
  static constexpr int kMaxWorkers = kMaxThreads;
  static constexpr int kRunMs = 3000;
  static constexpr double kMinCpuShare = 0.9;

  // The clock and launcher must outlive the run object.
  explicit CBenchmarkRun(RunClock& clock = SystemRunClock(),
                         WorkerThreadLauncher& launcher = SystemWorkerThreadLauncher());
  CBenchmarkRun(const CBenchmarkRun&) = delete;
  CBenchmarkRun& operator=(const CBenchmarkRun&) = delete;

  // One run with `threads` workers (1..kMaxWorkers; the caller has already
  // applied the processor-count rule, see bench/thread_count.h). `on_wait`,
  // when given, is called on the caller's thread at every poll while the
  // workers start and run, with the milliseconds elapsed so far: a window
  // keeps painting there, a terminal shows progress. It must not touch this
  // object except to call RequestStop(). Returns success when the run
  // completed, kOutOfRange for a count outside 1..kMaxWorkers, else see the
  // file comment.
  Status Run(int32_t threads, const std::function<void(int64_t elapsed_ms)>& on_wait = {});

  // Asks the run in progress (or the next one, if none is) to stop at its
  // next poll: the workers are stopped and joined and Run() returns
  // kInterrupted without a score. One atomic store, so safe from any thread
  // and from a signal handler.
  void RequestStop() { m_bStopRequested.store(1); }

  // A worker's whole life on its own thread: its own engine and signal
  // buffer, transforms until m_bStop is set, the count stored in
  // m_nWorkerIterations[index] and returned.
  int32_t RunWorker(int32_t index);

  const RunReport& LastReport() const { return m_report; }

  // The core type of each processor, for judging whether a run's workers
  // mixed types in a way that changes its score (bench/core_mixing.h); such a
  // run is disturbed with kDisturbedByCoreTypes. Empty (the default) on a
  // machine whose processors are all alike.
  void SetProcessorCoreTypes(ProcessorCoreTypes types) { m_coreTypes = std::move(types); }
  // What the last Run() returned.
  const Status& LastStatus() const { return m_status; }

  // -1 until the first completed run, then the last run's scaled score.
  int32_t m_nScore = -1;
  // The last run's clock text, "%.3lfGHz"; empty before the first run.
  CString m_strClock;

  std::atomic<int32_t> m_bStop{1};
  std::atomic<int32_t> m_bWorkerStarting{0};
  std::atomic<int32_t> m_bStopRequested{0};
  static_assert(std::atomic<int32_t>::is_always_lock_free, "RequestStop() must be safe in a signal handler");
  int32_t m_nWorkerIterations[kMaxWorkers] = {};

 private:
  void StopAndJoin(int32_t started);
  // Ends a run that did not complete: joins the workers and restores the score.
  Status Abandon(int32_t started, int32_t previous_score, Status why);

  RunClock& m_clock;
  WorkerThreadLauncher& m_launcher;
  WorkerThreadLauncher::Handle m_hWorkerThreads[kMaxWorkers] = {};
  int64_t m_nWorkerCpuNs[kMaxWorkers] = {};
  int64_t m_nWorkerWallNs[kMaxWorkers] = {};
  // Each worker's tally of its processors, stored by the worker as it ends.
  std::vector<ProcessorShare> m_workerProcessors[kMaxWorkers];
  ProcessorCoreTypes m_coreTypes;
  RunReport m_report;
  Status m_status;
};

// Score scaling: total * 3000 / elapsed_ms, formed in 64 bits and truncated
// toward zero. elapsed_ms 0 leaves the total as it is.
int32_t ScaleScore(int64_t total, int64_t elapsed_ms);
// The clock text: megacycles / elapsed_ms as "%.3lfGHz".
CString FormatClockText(double megacycles, int64_t elapsed_ms);

}  // namespace kelvrane

#endif  // KELVRANE_BENCH_BENCHMARK_RUN_H_
