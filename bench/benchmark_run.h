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
// while Run() runs; its report is for the controller's thread only, outside
// Run(). No lock is taken: the flags and the progress counters are
// atomic and each entry of m_nWorkerIterations is read only after its worker
// has been joined.
//
// Pace: each worker publishes its count of completed transforms after every
// transform in a counter of its own cache line. The controller, which wakes
// about every 10 ms, sums the counters when an epoch boundary has passed and
// so records the transforms completed per epoch. The spread of the epoch rates
// shows a run whose processors were taken away for a while (time a hypervisor
// steals, a frequency drop, a busy SMT sibling), which the CPU time a worker
// received cannot always show.
//
// Epoch length, 1000 ms: the spread is a median absolute deviation, which
// stays blind to anything that touches fewer than half the epochs counted. A
// run is a little over 3 s and leaves out its first epoch (workers starting)
// and its last partial one, so 1000 ms epochs count two, and a 300 ms loss of
// the processor in either moves the spread by about 15% of the median (a
// 200 ms loss by about 11%); with 500 ms epochs five are counted and the same
// loss, inside one of them, leaves the spread at 0. A second per epoch also
// holds a slow processor's whole-transform counting (a few hundred
// transforms a second per thread) to well under 1% of the rate. A loss
// that falls across the boundary between the two counted epochs shows only
// as the difference of its two parts.
//
// Start: each worker gets a start record of its own, so the controller
// creates the workers one after another without waiting for any of them to
// read its record: no timer tick per worker (a Sleep(1) lasts 15.6 ms on
// Windows), and no wait for a newcomer to be scheduled on processors already
// busy with the earlier workers (waiting for each one's start took 4.7 to
// 10 s for 64 workers on a loaded 2-processor machine; creating them took
// 68 to 554 ms there). The start-up time counts in the run: t0 is read before
// the first worker is created.
//
// Failure: a worker thread that cannot be created ends the run early: the
// workers already started are stopped and joined, LastReport() keeps the
// earlier run's report and Run() returns kThreadCreationFailed. RequestStop()
// ends a run the same way, with kInterrupted.
#ifndef KELVRANE_BENCH_BENCHMARK_RUN_H_
#define KELVRANE_BENCH_BENCHMARK_RUN_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/clock.h"
#include "bench/run_quality.h"
#include "common/core_type.h"
#include "common/cstring.h"
#include "common/processors_current.h"
#include "common/status.h"
#include "common/thread_count.h"

namespace kelvrane {

class CBenchmarkRun;

// What a starting worker receives: one record per worker, kept by the run
// object until the run is over.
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

// Transforms the workers completed together between two epoch boundaries,
// and how long on the run clock that epoch really lasted (the controller
// notices a boundary at its next poll, so epochs differ by a few ms).
struct Epoch {
  int64_t transforms = 0;
  int64_t ms = 0;
};

// Names of the reasons a run is disturbed, as the command line's JSON gives them.
inline constexpr char kReasonCpuShare[] = "cpu_share";
inline constexpr char kReasonSpread[] = "spread";
inline constexpr char kReasonCoreTypes[] = "core_types";

struct RunReport {
  // The score scaled to kRunMs; -1 in the report of no run (LastReport()
  // before the first completed run).
  int32_t score = -1;
  // The clock text, "%.3lfGHz"; empty in the report of no run.
  CString clock;
  int32_t threads = 0;
  int64_t transforms = 0;   // raw total of completed transforms
  int64_t elapsed_ms = 0;   // the time the score was scaled with
  double megacycles = 0.0;  // counter ticks over the run / 1e6
  std::vector<WorkerReport> workers;
  // True when some worker got less than kMinCpuShare of the processor time it
  // could have had (all of it, or its share when workers outnumber processors),
  // when the spread is at or above kMaxSpreadPercent, or when the workers
  // mixed core types (SetProcessorCoreTypes).
  bool disturbed = false;
  // Which of those, in that order: kReasonCpuShare, kReasonSpread,
  // kReasonCoreTypes.
  std::vector<std::string> disturbed_reasons;
  // Every epoch from t0, the first (workers starting) and the last partial
  // one included.
  std::vector<Epoch> epochs;
  int64_t epoch_ms = 0;  // the nominal epoch length
  double spread = 0.0;   // SpreadPercent(epochs)
  int64_t start_ms = 0;  // from t0 until the last worker had started
};

// The run's spread: the median absolute deviation of the epoch rates
// (transforms per ms) from their median, in percent of that median. The first
// epoch and the last (partial) one are left out; 0 when fewer than one epoch
// remains or the median rate is 0.
double SpreadPercent(const std::vector<Epoch>& epochs);

// Why a run is disturbed (empty when it is not): kReasonCpuShare when some
// share is below kMinCpuShare * expected_share, kReasonSpread when
// spread_percent >= kMaxSpreadPercent, kReasonCoreTypes when the workers mixed
// core types (bench/core_mixing.h).
std::vector<std::string> DisturbedReasons(const std::vector<double>& cpu_shares,
                                          double expected_share, double spread_percent,
                                          bool mixed_core_types = false);

// Cuts the workers' summed progress into epochs of `epoch_ms` from t0. Fed by
// the controller at each poll; pure arithmetic, so tests feed it any pace.
class EpochRecorder {
 public:
  EpochRecorder(int64_t t0_ms, int64_t epoch_ms)
      : m_nEpochStartMs(t0_ms), m_nNextBoundaryMs(t0_ms + epoch_ms), m_nEpochMs(epoch_ms) {}
  // At a poll at `now_ms` with `completed` transforms so far: closes the epoch
  // when a boundary has passed since it began.
  void Poll(int64_t now_ms, int64_t completed);
  // At the end of the run: closes the last, partial epoch and hands them over.
  std::vector<Epoch> Finish(int64_t now_ms, int64_t completed);

 private:
  void Close(int64_t now_ms, int64_t completed);
  std::vector<Epoch> m_epochs;
  int64_t m_nEpochStartMs;
  int64_t m_nNextBoundaryMs;
  int64_t m_nEpochMs;
  int64_t m_nCompletedAtStart = 0;
};

// A worker's published count of completed transforms, alone on its cache
// line so that no two workers write the same line.
struct alignas(64) WorkerProgress {
  std::atomic<int32_t> completed{0};
};

class CBenchmarkRun {
 public:
  static constexpr int kMaxWorkers = kMaxThreads;
  static constexpr int kRunMs = 3000;
  static constexpr int kEpochMs = 1000;  // see the file comment
  static constexpr double kMinCpuShare = ::kelvrane::kMinCpuShare;

  // The clock and launcher must outlive the run object.
  explicit CBenchmarkRun(RunClock& clock = SystemRunClock(),
                         WorkerThreadLauncher& launcher = SystemWorkerThreadLauncher());
  CBenchmarkRun(const CBenchmarkRun&) = delete;
  CBenchmarkRun& operator=(const CBenchmarkRun&) = delete;

  // One run with `threads` workers (1..kMaxWorkers; the caller has already
  // applied the processor-count rule, see common/thread_count.h). `on_wait`,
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

  // The last completed run's report, the one way out of a run: its score and
  // clock text among its figures. A run that did not complete leaves it as
  // it was.
  const RunReport& LastReport() const { return m_report; }
  // What the last Run() returned.
  const Status& LastStatus() const { return m_status; }

  // The core type of each processor, for judging whether a run's workers
  // mixed types in a way that changes its score (bench/core_mixing.h); such a
  // run is disturbed with kReasonCoreTypes. Empty (the default) on a machine
  // whose processors are all alike.
  void SetProcessorCoreTypes(ProcessorCoreTypes types) { m_coreTypes = std::move(types); }

  std::atomic<int32_t> m_bStop{1};
  std::atomic<int32_t> m_bStopRequested{0};
  static_assert(std::atomic<int32_t>::is_always_lock_free,
                "RequestStop() must be safe in a signal handler");
  int32_t m_nWorkerIterations[kMaxWorkers] = {};
  // Entry i: worker i's completed transforms so far, read by the controller at
  // every poll.
  std::unique_ptr<WorkerProgress[]> m_workerProgress{new WorkerProgress[kMaxWorkers]};

 private:
  int64_t CompletedSoFar(int32_t started) const;
  void StopAndJoin(int32_t started);
  // Ends a run that did not complete: joins the workers, the report untouched.
  Status Abandon(int32_t started, Status why);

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
  WorkerStartParams m_startRecords[kMaxWorkers] = {};
};

// Score scaling: total * 3000 / elapsed_ms, formed in 64 bits and truncated
// toward zero. elapsed_ms 0 leaves the total as it is.
int32_t ScaleScore(int64_t total, int64_t elapsed_ms);
// The clock text: megacycles / elapsed_ms as "%.3lfGHz".
CString FormatClockText(double megacycles, int64_t elapsed_ms);

}  // namespace kelvrane

#endif  // KELVRANE_BENCH_BENCHMARK_RUN_H_
