/*
 * Measures how many transforms a set of worker threads completes in a fixed time and judges
 * whether the result can be relied on. Run starts the workers, samples their progress while it
 * waits, raises the stop flag, joins them and only then reads their results. Each worker writes to
 * its own slots, so apart from the atomic progress counters and flags nothing is shared while they
 * run. The free functions turn the raw counts and times into score, clock text, spread and
 * reasons.
 */
#include "bench/benchmark_run.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "bench/core_mixing.h"
#include "bench/fft_analyzer.h"
#include "bench/processor_tally.h"
#include "bench/signal.h"
#include "common/messages.h"
#include "common/processors.h"
#include "common/system_clock.h"

namespace kelvrane {
namespace {

class SystemLauncher final : public WorkerThreadLauncher {
 public:
  int Start(unsigned int (*proc)(void*), void* arg, Handle* handle) override {
    // The thread handle travels through the wider interface type and is cast back in Join, so it
    // has to fit.
    static_assert(sizeof(ThreadHandle) <= sizeof(Handle));
    ThreadHandle thread = 0;
    // On failure the error code is passed on and *handle stays untouched, so there is nothing to
    // join for that worker.
    if (const int err = StartThreadOnProcessProcessors(proc, arg, &thread)) return err;
    *handle = static_cast<Handle>(thread);
    return 0;
  }

  void Join(Handle handle) override { JoinThread(static_cast<ThreadHandle>(handle)); }
};

}  // namespace

WorkerThreadLauncher& SystemWorkerThreadLauncher() {
  static SystemLauncher* launcher = new SystemLauncher();
  return *launcher;
}

// params points to a start record inside the run object, which must therefore outlive the thread.
// The return value is a constant; the worker's count is delivered through the run's arrays.
unsigned int WorkerThreadProc(void* params) {
  const auto* start = static_cast<const WorkerStartParams*>(params);
  CBenchmarkRun* run = start->run;
  const int32_t index = start->index;
  run->RunWorker(index);
  return 1;
}

// Converts the count to the nominal run length: 500 transforms in twice kRunMs score 250.
// Multiplying before dividing keeps the precision, and the division drops the fraction. At zero
// elapsed time the count is returned unscaled to avoid dividing by zero.
int32_t ScaleScore(int64_t total, int64_t elapsed_ms) {
  if (elapsed_ms == 0) return static_cast<int32_t>(total);
  return static_cast<int32_t>(total * CBenchmarkRun::kRunMs / elapsed_ms);
}

CString FormatClockText(double megacycles, int64_t elapsed_ms) {
  // Megacycles per millisecond are gigahertz: 9000 megacycles in 3000 ms give 3.0.
  return GigahertzText(megacycles / static_cast<double>(elapsed_ms));
}

namespace {

// Takes a copy because it sorts, and must not be given an empty list. For an even count it
// averages the middle two: 1, 2, 4, 9 give 3.
double Median(std::vector<double> values) {
  const size_t n = values.size();
  std::sort(values.begin(), values.end());
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

}  // namespace

// The median deviation from the median rate, in percent of that median. Rates of 10, 12 and 11
// have the median 11 and deviations 1, 1 and 0, whose median 1 gives about 9.1. A single odd epoch
// thus barely moves the result.
double SpreadPercent(const std::vector<Epoch>& epochs) {
  if (epochs.size() < 3) return 0.0;
  std::vector<double> rates;
  // The first and last epochs are left out: workers are still being started in the first, and the
  // last ends wherever the run does.
  for (size_t i = 1; i + 1 < epochs.size(); ++i) {
    if (epochs[i].ms <= 0) continue;
    rates.push_back(static_cast<double>(epochs[i].transforms) / static_cast<double>(epochs[i].ms));
  }
  if (rates.empty()) return 0.0;
  const double median = Median(rates);
  if (median <= 0.0) return 0.0;
  for (double& rate : rates) rate = std::fabs(rate - median);
  return Median(rates) / median * 100.0;
}

std::vector<std::string> DisturbedReasons(const std::vector<double>& cpu_shares,
                                          double expected_share, double spread_percent,
                                          bool mixed_core_types) {
  std::vector<std::string> reasons;
  // The limit shrinks with the expected share: four workers on two processors are expected to get
  // 0.5 each, so only a share below half of kMinCpuShare counts.
  if (std::any_of(cpu_shares.begin(), cpu_shares.end(),
                  [&](double share) { return share < kMinCpuShare * expected_share; })) {
    reasons.emplace_back(kReasonCpuShare);
  }
  if (spread_percent >= kMaxSpreadPercent) reasons.emplace_back(kReasonSpread);
  if (mixed_core_types) reasons.emplace_back(kReasonCoreTypes);
  return reasons;
}

// The arguments are running totals; the epoch stores their growth since the previous close, and
// the totals become the next epoch's start.
void EpochRecorder::Close(int64_t now_ms, int64_t completed) {
  m_epochs.push_back({completed - m_nCompletedAtStart, now_ms - m_nEpochStartMs});
  m_nEpochStartMs = now_ms;
  m_nCompletedAtStart = completed;
}

// With 100 ms epochs and the boundary at 100, a poll at 250 closes a single epoch and moves the
// boundary to 300.
void EpochRecorder::Poll(int64_t now_ms, int64_t completed) {
  if (now_ms < m_nNextBoundaryMs) return;
  Close(now_ms, completed);
  // A late poll stretches this epoch; the next boundary stays on the grid.
  while (m_nNextBoundaryMs <= now_ms) m_nNextBoundaryMs += m_nEpochMs;
}

// Closes the unfinished epoch and moves the list out, so the recorder is spent after this call.
std::vector<Epoch> EpochRecorder::Finish(int64_t now_ms, int64_t completed) {
  Close(now_ms, completed);
  return std::move(m_epochs);
}

CBenchmarkRun::CBenchmarkRun(RunClock& clock, WorkerThreadLauncher& launcher)
    : m_clock(clock), m_launcher(launcher) {}

int32_t CBenchmarkRun::RunWorker(int32_t index) {
  CFftAnalyzer analyzer;
  auto signal = std::make_unique<float[]>(kSignalSamples);
  std::atomic<int32_t>& progress = m_workerProgress[index].completed;

  // Read after the analyzer and buffer are set up, so that their cost doesn't enter the worker's
  // processor share.
  const int64_t cpu0 = CurrentThreadCpuNs();
  const int64_t wall0 = MonotonicNs();
  ProcessorTally tally;
  int32_t k = 0;
  // The flag is tested between transforms only, so a transform once begun is completed and
  // counted.
  while (m_bStop.load() == 0) {
    tally.Note(CurrentProcessorNumber());
    SynthesizeSignal(k, signal.get());
    analyzer.Analyze(signal.get(), kSignalSamples, 0, 0, 1);
    ++k;
    // Relaxed order is enough, as these values only pace the epochs; the final count goes through
    // m_nWorkerIterations, which Run reads after joining.
    progress.store(k, std::memory_order_relaxed);
  }
  m_nWorkerCpuNs[index] = CurrentThreadCpuNs() - cpu0;
  m_nWorkerWallNs[index] = MonotonicNs() - wall0;
  m_workerProcessors[index] = tally.Shares();
  m_nWorkerIterations[index] = k;
  return k;
}

// Limited to the workers started so far, because the slots beyond may still hold counts of an
// earlier run.
int64_t CBenchmarkRun::CompletedSoFar(int32_t started) const {
  int64_t total = 0;
  for (int32_t i = 0; i < started; ++i)
    total += m_workerProgress[i].completed.load(std::memory_order_relaxed);
  return total;
}

void CBenchmarkRun::StopAndJoin(int32_t started) {
  // The flag must be raised before the first join, or the join would wait for a worker that never
  // ends.
  m_bStop.store(1);
  for (int32_t i = 0; i < started; ++i) m_launcher.Join(m_hWorkerThreads[i]);
}

// Ends a run early after joining the workers that did start. Clearing the stop request lets the
// next run proceed, and m_report is not touched, so the last completed run's report survives.
Status CBenchmarkRun::Abandon(int32_t started, Status why) {
  StopAndJoin(started);
  m_bStopRequested.store(0);
  m_status = std::move(why);
  return m_status;
}

Status CBenchmarkRun::Run(int32_t threads, const std::function<void(int64_t)>& on_wait) {
  if (threads < kMinThreads || threads > kMaxWorkers) {
    m_status = Status::OutOfRange(kMinThreads, kMaxWorkers);
    return m_status;
  }
  m_status = Status();

  const int64_t t0 = m_clock.NowMs();
  // Still set from the previous run; without the reset new workers would leave their loop at once.
  m_bStop.store(0);
  // Binding comes before the first counter reading so that both readings are taken on the same
  // processor.
  BindCurrentThreadToFirstProcessor();
  const uint64_t c0 = m_clock.ReadCounter();

  EpochRecorder pace(t0, kEpochMs);
  for (int32_t i = 0; i < threads; ++i) {
    m_startRecords[i] = {this, i};
    m_nWorkerIterations[i] = 0;
    m_workerProgress[i].completed.store(0, std::memory_order_relaxed);
    if (const int err =
            m_launcher.Start(&WorkerThreadProc, &m_startRecords[i], &m_hWorkerThreads[i])) {
      return Abandon(i, Status::ThreadCreationFailed(err));
    }
    pace.Poll(m_clock.NowMs(), CompletedSoFar(i + 1));
    // Worker i is already running here, so i + 1 threads are joined; the failed start above has
    // only i.
    if (m_bStopRequested.load() != 0) return Abandon(i + 1, Status::Interrupted());
  }
  const int64_t start_ms = m_clock.NowMs() - t0;

  // Without a stop request the loop ends only once more than kRunMs has passed, so the elapsed
  // time used as a divisor below is positive.
  while (m_clock.NowMs() - t0 <= kRunMs && m_bStopRequested.load() == 0) {
    m_clock.SleepMs(10);
    const int64_t now = m_clock.NowMs();
    pace.Poll(now, CompletedSoFar(threads));
    if (on_wait) on_wait(now - t0);
  }
  if (m_bStopRequested.load() != 0) return Abandon(threads, Status::Interrupted());

  StopAndJoin(threads);
  int64_t total = 0;
  for (int32_t i = 0; i < threads; ++i) total += m_nWorkerIterations[i];

  // Read after the joins, next to the elapsed time, so that ticks, time and transform count cover
  // the same span.
  const uint64_t c1 = m_clock.ReadCounter();
  // The tick difference is taken modulo 2^64 and read as signed.
  const double megacycles = static_cast<double>(static_cast<int64_t>(c1 - c0)) / 1000000.0;
  const int64_t elapsed = m_clock.NowMs() - t0;

  // With more workers than processors each can only get its share of one.
  const double expected_share =
      std::min(1.0, static_cast<double>(LogicalProcessorCount()) / threads);
  m_report = RunReport{};
  m_report.score = ScaleScore(total, elapsed);
  m_report.clock = FormatClockText(megacycles, elapsed);
  m_report.threads = threads;
  m_report.transforms = total;
  m_report.elapsed_ms = elapsed;
  m_report.megacycles = megacycles;
  m_report.workers.resize(static_cast<size_t>(threads));
  std::vector<double> shares;
  for (int32_t i = 0; i < threads; ++i) {
    WorkerReport& worker = m_report.workers[static_cast<size_t>(i)];
    worker.transforms = m_nWorkerIterations[i];
    // A worker without measurable wall time counts as having had a full processor, which avoids a
    // division by zero and a false mark.
    worker.cpu_share = m_nWorkerWallNs[i] > 0 ? static_cast<double>(m_nWorkerCpuNs[i]) /
                                                    static_cast<double>(m_nWorkerWallNs[i])
                                              : 1.0;
    shares.push_back(worker.cpu_share);
    worker.processors = std::move(m_workerProcessors[i]);
  }
  // Adding t0 turns the elapsed time back into a clock reading, so the last epoch ends exactly
  // where the score's time span does.
  m_report.epochs = pace.Finish(elapsed + t0, total);
  m_report.epoch_ms = kEpochMs;
  m_report.spread = SpreadPercent(m_report.epochs);
  m_report.start_ms = start_ms;
  std::vector<std::vector<ProcessorShare>> traces;
  // Copied, not moved, because the report keeps each worker's processor shares.
  for (const WorkerReport& worker : m_report.workers) traces.push_back(worker.processors);
  m_report.disturbed_reasons = DisturbedReasons(shares, expected_share, m_report.spread,
                                                MixedCoreTypes(traces, m_coreTypes));
  m_report.disturbed = !m_report.disturbed_reasons.empty();
  return m_status;
}

}  // namespace kelvrane
