#include "bench/benchmark_run.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bench/kernel_path.h"
#include "bench/pinned_launcher.h"
#include "common/processors.h"
#include "common/processors_current.h"
#include "common/utf.h"

namespace kelvrane {
namespace {

TEST(RunArithmetic, ScoreScaling) {
  const struct {
    int64_t total;
    int64_t elapsed;
    int32_t score;
  } kCases[] = {
      {1000, 3050, 983},
      {12345, 3017, 12275},
      {800000, 3001, 799733},
      {0, 3005, 0},
      // formed in 64 bits: total * 3000 exceeds 32 bits here
      {2000000, 3001, 1999333},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.total << " over " << c.elapsed << " ms");
    EXPECT_EQ(ScaleScore(c.total, c.elapsed), c.score);
  }
}

TEST(RunArithmetic, ClockText) {
  EXPECT_EQ(FormatClockText(10370.0, 3050), u"3.400GHz");
  EXPECT_EQ(FormatClockText(0.0, 3001), u"0.000GHz");
  EXPECT_EQ(FormatClockText(-3001.0, 3001), u"-1.000GHz");
}

// Time passes only when the run sleeps, and then in large jumps, so a run
// takes a handful of polls instead of 300 slices shared with busy workers.
// The counter reads what the test says.
class FakeClock : public RunClock {
 public:
  static constexpr int kJumpMs = 700;
  explicit FakeClock(int64_t start_ms, std::vector<uint64_t> counter)
      : now_(start_ms), counter_(std::move(counter)) {}
  int64_t NowMs() override { return now_; }
  void SleepMs(int ms) override {
    now_ += std::max(ms, kJumpMs);
    std::this_thread::yield();  // lets a starting worker take its record
  }
  uint64_t ReadCounter() override { return counter_.at(reads_++); }

 private:
  int64_t now_;
  std::vector<uint64_t> counter_;
  size_t reads_ = 0;
};

// Refuses to create thread number `fail_at` (from 0, counting from the
// last FailAt()); counts starts and joins.
class CountingLauncher : public WorkerThreadLauncher {
 public:
  explicit CountingLauncher(int fail_at = -1) : fail_at_(fail_at) {}
  void FailAt(int fail_at) { fail_at_ = starts_ + fail_at; }
  int Start(unsigned int (*proc)(void*), void* arg, Handle* handle) override {
    if (starts_ == fail_at_) return EAGAIN;
    ++starts_;
    return SystemWorkerThreadLauncher().Start(proc, arg, handle);
  }
  void Join(Handle handle) override {
    ++joins_;
    SystemWorkerThreadLauncher().Join(handle);
  }
  int starts_ = 0;
  int joins_ = 0;

 private:
  int fail_at_;
};

TEST(BenchmarkRun, ScoresTheTimeThatPassedOnTheRunClock) {
  // The run clock starts anywhere: the wall clock's wrap or a change of the
  // system time cannot reach it.
  const uint64_t c0 = UINT64_MAX - 500'000'000;  // the counter wraps during the run
  FakeClock clock(9'999'000, {c0, c0 + 10'370'000'000});
  CountingLauncher launcher;
  CBenchmarkRun run(clock, launcher);
  ASSERT_TRUE(run.Run(3).ok());

  const RunReport& report = run.LastReport();
  EXPECT_EQ(launcher.starts_, 3);
  EXPECT_EQ(launcher.joins_, 3);
  EXPECT_GT(report.elapsed_ms, CBenchmarkRun::kRunMs);
  EXPECT_EQ(report.elapsed_ms, clock.NowMs() - 9'999'000);
  ASSERT_EQ(report.workers.size(), 3u);
  int64_t total = 0;
  const std::vector<int> processors = ProcessProcessorNumbers();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(report.workers[i].transforms, run.m_nWorkerIterations[i]);
    total += run.m_nWorkerIterations[i];
    // Every transform is counted once, on a processor of the process.
    int64_t tallied = 0;
    for (const ProcessorShare& share : report.workers[i].processors) {
      EXPECT_NE(std::find(processors.begin(), processors.end(), share.processor), processors.end());
      tallied += share.transforms;
    }
    EXPECT_EQ(tallied, report.workers[i].transforms);
  }
  EXPECT_EQ(report.transforms, total);
  EXPECT_EQ(report.score, ScaleScore(total, report.elapsed_ms));
  EXPECT_DOUBLE_EQ(report.megacycles, 10370.0);
  EXPECT_EQ(report.clock, FormatClockText(10370.0, report.elapsed_ms));
  EXPECT_EQ(run.m_bStop.load(), 1);
}

TEST(BenchmarkRun, FailedThreadCreationStopsJoinsAndKeepsTheScore) {
  for (int fail_at : {0, 2}) {
    SCOPED_TRACE(fail_at);
    FakeClock clock(0, {1, 2, 3, 4});
    CountingLauncher launcher;
    CBenchmarkRun run(clock, launcher);
    ASSERT_TRUE(run.Run(1).ok());
    const RunReport earlier = run.LastReport();
    ASSERT_GE(earlier.score, 0);
    launcher.FailAt(fail_at);
    const Status status = run.Run(4);
    EXPECT_EQ(status.code(), Status::Code::kThreadCreationFailed);
    EXPECT_EQ(status.error_number(), EAGAIN);
    EXPECT_EQ(run.LastStatus().code(), Status::Code::kThreadCreationFailed);
    EXPECT_EQ(launcher.starts_, 1 + fail_at);
    EXPECT_EQ(launcher.joins_, 1 + fail_at);
    EXPECT_EQ(run.LastReport().score, earlier.score);
    EXPECT_EQ(run.LastReport().clock, earlier.clock);
    EXPECT_EQ(run.LastReport().threads, 1);
    EXPECT_EQ(run.m_bStop.load(), 1);
  }
}

// A stop request (Ctrl-C on the command line) while workers start or run:
// every started worker is joined, nothing is scored, and the next run is
// not affected by the old request.
TEST(BenchmarkRun, StopRequestJoinsTheWorkersAndKeepsTheScore) {
  for (int64_t stop_after_ms : {int64_t{0}, int64_t{CBenchmarkRun::kRunMs}}) {
    SCOPED_TRACE(stop_after_ms);
    FakeClock clock(0, {1, 2, 3, 4, 5, 6});
    CountingLauncher launcher;
    CBenchmarkRun run(clock, launcher);
    ASSERT_TRUE(run.Run(1).ok());
    const int32_t earlier_score = run.LastReport().score;
    const Status status = run.Run(3, [&](int64_t elapsed) {
      if (elapsed >= stop_after_ms) run.RequestStop();
    });
    EXPECT_EQ(status.code(), Status::Code::kInterrupted);
    EXPECT_EQ(launcher.joins_, launcher.starts_);
    EXPECT_EQ(run.LastReport().score, earlier_score);
    EXPECT_EQ(run.LastReport().threads, 1);
    EXPECT_EQ(run.m_bStop.load(), 1);
    EXPECT_TRUE(run.Run(1).ok());
  }
}

TEST(BenchmarkRun, RefusesAThreadCountBeyondItsTables) {
  FakeClock clock(0, {});
  CountingLauncher launcher;
  CBenchmarkRun run(clock, launcher);
  for (int32_t threads : {0, CBenchmarkRun::kMaxWorkers + 1}) {
    const Status status = run.Run(threads);
    EXPECT_EQ(status.code(), Status::Code::kOutOfRange);
    EXPECT_EQ(status.upper(), CBenchmarkRun::kMaxWorkers);
  }
  EXPECT_EQ(launcher.starts_, 0);
}

TEST(BenchmarkRun, SecondRunStartsFromZero) {
  FakeClock clock(0, {0, 0, 0, 0});
  CBenchmarkRun run(clock);
  ASSERT_TRUE(run.Run(2).ok());
  ASSERT_TRUE(run.Run(1).ok());
  EXPECT_EQ(run.LastReport().workers.size(), 1u);
  EXPECT_EQ(run.LastReport().score,
            ScaleScore(run.m_nWorkerIterations[0], run.LastReport().elapsed_ms));
}

TEST(BenchmarkRun, WorkerThatFindsStopSetDoesNoTransform) {
  CBenchmarkRun run;
  run.m_nWorkerIterations[5] = 77;
  run.m_bStop.store(1);
  EXPECT_EQ(run.RunWorker(5), 0);
  EXPECT_EQ(run.m_nWorkerIterations[5], 0);
}

// The controller binds itself to one processor; the workers it creates must
// not inherit that binding.
class AffinityRecordingLauncher : public WorkerThreadLauncher {
 public:
  int Start(unsigned int (*proc)(void*), void* arg, Handle* handle) override {
    calls_.push_back({proc, arg, this});
    return SystemWorkerThreadLauncher().Start(&Record, &calls_.back(), handle);
  }
  void Join(Handle handle) override { SystemWorkerThreadLauncher().Join(handle); }
  std::atomic<int> smallest_worker_set{1 << 30};

 private:
  struct Call {
    unsigned int (*proc)(void*);
    void* arg;
    AffinityRecordingLauncher* self;
  };
  static int CurrentThreadProcessorCount() {
#ifdef _WIN32
    // Windows tells a thread's processors only as the old value of a change.
    DWORD_PTR process = 0, system = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &process, &system);
    const DWORD_PTR mine = SetThreadAffinityMask(GetCurrentThread(), process);
    SetThreadAffinityMask(GetCurrentThread(), mine);
    return __builtin_popcountll(mine);
#else
    cpu_set_t set;
    CPU_ZERO(&set);
    pthread_getaffinity_np(pthread_self(), sizeof set, &set);
    return CPU_COUNT(&set);
#endif
  }

  static unsigned int Record(void* raw) {
    const Call* call = static_cast<Call*>(raw);
    const int count = CurrentThreadProcessorCount();
    int seen = call->self->smallest_worker_set.load();
    while (count < seen && !call->self->smallest_worker_set.compare_exchange_weak(seen, count)) {
    }
    return call->proc(call->arg);
  }
  std::vector<Call> calls_ = [] {
    std::vector<Call> v;
    v.reserve(CBenchmarkRun::kMaxWorkers);
    return v;
  }();
};

TEST(BenchmarkRun, WorkersRunOnEveryProcessorOfTheProcess) {
  FakeClock clock(0, {0, 0});
  AffinityRecordingLauncher launcher;
  CBenchmarkRun run(clock, launcher);
  ASSERT_TRUE(run.Run(2).ok());
  EXPECT_EQ(launcher.smallest_worker_set.load(), LogicalProcessorCount());
}

// Epochs of a run: the first and the last stand for start-up and the partial
// end and must not count, whatever they hold.
std::vector<Epoch> RunEpochs(std::vector<int64_t> counted, int64_t ms = 1000) {
  std::vector<Epoch> epochs{{5, 1000}};
  for (int64_t transforms : counted) epochs.push_back({transforms, ms});
  epochs.push_back({1, 12});
  return epochs;
}

TEST(RunPace, SpreadOfTheEpochRates) {
  const struct {
    const char* name;
    std::vector<Epoch> epochs;
    double spread;
  } kCases[] = {
      {"quiet", RunEpochs({10300, 10310}), 0.0485},
      {"quiet, many epochs", RunEpochs({1000, 1002, 998, 1001, 999}), 0.1},
      // 300 ms of the second counted epoch lost: the median is the mean of the
      // two, each 15% of the rate away from it.
      {"one 300 ms dip", RunEpochs({1000, 700}), 150.0 / 850.0 * 100.0},
      {"one 200 ms dip", RunEpochs({1000, 800}), 100.0 / 900.0 * 100.0},
      // A slow processor: one thread, a few hundred transforms a second. One
      // transform more or less in an epoch moves the spread by well under 1%.
      {"slow processor", RunEpochs({300, 301}), 0.5 / 300.5 * 100.0},
      // A late poll makes an epoch longer; its rate, not its count, counts.
      {"uneven epochs", {{5, 1000}, {1000, 1000}, {1030, 1030}, {1, 5}}, 0.0},
      {"first and last left out", {{1, 1000}, {1000, 1000}, {1000, 1000}, {9000, 10}}, 0.0},
      {"nothing counted", {{1, 1000}, {1, 20}}, 0.0},
      {"no progress", RunEpochs({0, 0}), 0.0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(SpreadPercent(c.epochs), c.spread, 1e-3);
  }
}

TEST(RunPace, DisturbedReasons) {
  using Reasons = std::vector<std::string>;
  const struct {
    const char* name;
    std::vector<double> shares;
    double expected_share;
    double spread;
    Reasons reasons;
  } kCases[] = {
      {"quiet", {0.99, 0.98}, 1.0, 0.3, {}},
      {"a worker starved", {0.99, 0.25}, 1.0, 0.3, {kReasonCpuShare}},
      {"share at the limit", {kMinCpuShare}, 1.0, 0.0, {}},
      {"more workers than processors", {0.46, 0.47}, 0.5, 0.0, {}},
      {"fewer than their share", {0.40, 0.47}, 0.5, 0.0, {kReasonCpuShare}},
      {"spread at the limit", {1.0}, 1.0, kMaxSpreadPercent, {kReasonSpread}},
      {"spread just below", {1.0}, 1.0, kMaxSpreadPercent - 0.01, {}},
      {"both", {0.5}, 1.0, 17.6, {kReasonCpuShare, kReasonSpread}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DisturbedReasons(c.shares, c.expected_share, c.spread), c.reasons);
  }
}

TEST(RunPace, RecorderCutsProgressAtTheBoundaries) {
  EpochRecorder recorder(5000, 1000);
  recorder.Poll(5990, 99);   // before the first boundary: nothing closed
  recorder.Poll(6004, 100);  // closes [5000, 6004)
  recorder.Poll(6500, 150);
  recorder.Poll(8020, 300);  // a late poll: one long epoch, the grid kept
  recorder.Poll(8030, 301);
  recorder.Poll(9001, 400);
  const std::vector<Epoch> epochs = recorder.Finish(9010, 401);
  const std::vector<std::pair<int64_t, int64_t>> expected = {
      {100, 1004}, {200, 2016}, {100, 981}, {1, 9}};
  ASSERT_EQ(epochs.size(), expected.size());
  for (size_t i = 0; i < epochs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(epochs[i].transforms, expected[i].first);
    EXPECT_EQ(epochs[i].ms, expected[i].second);
  }
}

// Workers without threads: the launcher takes each start record and the clock moves their published
// progress as time passes, at a pace the test sets. Joining stores the count a real worker would
// have stored.
class ScriptedWorkers : public WorkerThreadLauncher, public RunClock {
 public:
  // Transforms per worker per ms at a time since the start of the run.
  std::function<double(int64_t ms)> pace = [](int64_t) { return 1.0; };
  // What SleepMs(1) costs: a timer tick on some systems.
  int64_t min_sleep_ms = 1;

  int Start(unsigned int (*)(void*), void* arg, Handle* handle) override {
    const auto* params = static_cast<const WorkerStartParams*>(arg);
    run_ = params->run;
    *handle = static_cast<Handle>(params->index);
    done_.push_back(0.0);
    return 0;
  }
  void Join(Handle handle) override {
    run_->m_nWorkerIterations[handle] = static_cast<int32_t>(done_[handle]);
  }
  int64_t NowMs() override { return now_; }
  void SleepMs(int ms) override {
    const int64_t until = now_ + std::max<int64_t>(ms, min_sleep_ms);
    for (; now_ < until; ++now_) {
      for (size_t i = 0; i < done_.size(); ++i) {
        done_[i] += pace(now_);
        run_->m_workerProgress[i].completed.store(static_cast<int32_t>(done_[i]));
      }
    }
  }
  uint64_t ReadCounter() override { return 0; }

 private:
  CBenchmarkRun* run_ = nullptr;
  std::vector<double> done_;
  int64_t now_ = 0;
};

TEST(RunPace, ProcessorTakenAwayFor300MsIsFlaggedBySpreadAlone) {
  const struct {
    const char* name;
    int64_t from_ms;  // -1: never
    bool flagged;
  } kCases[] = {
      {"quiet", -1, false},
      {"loss in the first counted epoch", 1200, true},
      {"loss in the second", 2600, true},
      {"loss across a boundary, 50 ms before and 250 after", 1950, true},
      // 100 ms and 200 ms: the two epochs differ by a third of the loss, a
      // spread below the limit.
      {"loss across a boundary, 100 ms before and 200 after", 1900, false},
      // Both counted epochs lose the same: their rates agree, the spread
      // cannot see it (the worker's CPU time may).
      {"loss split evenly across the boundary", 1850, false},
      {"loss during start-up, not counted", 100, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScriptedWorkers workers;
    workers.pace = [&](int64_t ms) {
      return c.from_ms >= 0 && ms >= c.from_ms && ms < c.from_ms + 300 ? 0.0 : 3.4;
    };
    CBenchmarkRun run(workers, workers);
    ASSERT_TRUE(run.Run(1).ok());
    const RunReport& report = run.LastReport();
    EXPECT_EQ(report.epoch_ms, CBenchmarkRun::kEpochMs);
    EXPECT_EQ(report.disturbed, c.flagged) << "spread " << report.spread;
    EXPECT_EQ(report.disturbed_reasons,
              c.flagged ? std::vector<std::string>{kReasonSpread} : std::vector<std::string>{});
    int64_t epoch_total = 0;
    for (const Epoch& epoch : report.epochs) epoch_total += epoch.transforms;
    EXPECT_EQ(epoch_total, report.transforms);
  }
}

// Where SleepMs(1) lasts a timer tick (15.6 ms on Windows), a start that slept
// per worker would spend a second of the 3 s window starting 64 workers; the
// workers' start costs no sleep at all.
TEST(RunStart, SixtyFourWorkersStartWithinAFewMs) {
  ScriptedWorkers workers;
  workers.min_sleep_ms = 16;
  CBenchmarkRun run(workers, workers);
  ASSERT_TRUE(run.Run(64).ok());
  EXPECT_LE(run.LastReport().start_ms, 3);
}

TEST(KernelPathChoice, NarrowedBelowTheBestIsNoticed) {
  const KernelPath before = ActiveKernelPath();
  KernelPath best = KernelPath::kPortable;
  for (KernelPath path : {KernelPath::kAvx2, KernelPath::kAvx512, KernelPath::kNeon}) {
    if (KernelPathSupported(path)) best = path;
  }
  for (KernelPath path :
       {KernelPath::kPortable, KernelPath::kAvx2, KernelPath::kAvx512, KernelPath::kNeon}) {
    if (!ForceKernelPath(path)) continue;
    SCOPED_TRACE(KernelPathName(path));
    EXPECT_EQ(KernelPathNarrowed(), path != best);
  }
  ForceKernelPath(before);
}

// A worker pinned to the process's last processor does every transform there;
// were that an efficiency core of a machine with two performance cores, the
// 1-thread run would be disturbed by the core types it ran on.
TEST(BenchmarkRun, PinnedWorkerRunsOnItsProcessorAndIsJudgedByItsCoreType) {
  ASSERT_FALSE(ProcessProcessorNumbers().empty());
  const int last = ProcessProcessorNumbers().back();
  for (const CoreType type : {CoreType::kPerformance, CoreType::kEfficiency}) {
    SCOPED_TRACE(CoreTypeName(type));
    FakeClock clock(0, {0, 0});
    PinnedWorkerThreadLauncher launcher(last);
    CBenchmarkRun run(clock, launcher);
    ProcessorCoreTypes types;
    types.by_processor.assign(static_cast<size_t>(last) + 1, CoreType::kPerformance);
    types.by_processor.push_back(CoreType::kEfficiency);  // the machine has another kind
    types.by_processor[static_cast<size_t>(last)] = type;
    types.performance_cores = 2;
    run.SetProcessorCoreTypes(types);
    ASSERT_TRUE(run.Run(1).ok());
    const RunReport& report = run.LastReport();
    ASSERT_EQ(report.workers.size(), 1u);
    if (report.workers[0].transforms > 0) {
      ASSERT_EQ(report.workers[0].processors.size(), 1u);
      EXPECT_EQ(report.workers[0].processors[0].processor, last);
    }
    const bool on_efficiency = type == CoreType::kEfficiency && report.workers[0].transforms > 0;
    const std::vector<std::string>& reasons = report.disturbed_reasons;
    EXPECT_EQ(std::find(reasons.begin(), reasons.end(), kReasonCoreTypes) != reasons.end(),
              on_efficiency);
  }
}

// "%.3lfGHz": digits, a point, three decimals, "GHz".
bool IsClockText(const std::string& text) {
  const size_t point = text.find('.');
  if (point == std::string::npos || point == 0 || text.size() != point + 7) return false;
  if (text.compare(point + 4, 3, "GHz") != 0) return false;
  for (size_t i = 0; i < point + 4; ++i) {
    if (i != point && !(text[i] >= '0' && text[i] <= '9') && !(i == 0 && text[i] == '-'))
      return false;
  }
  return true;
}

// One real run of about 3 s on the real clock and threads, with more than
// one worker: also what ThreadSanitizer checks the handshake, the flags and
// the counts with. Everything else runs on the fake clock.
TEST(RealRun, CompletesWithAScoreAndAClockText) {
  const int threads = 2;
  CBenchmarkRun run;
  int64_t last_progress = -1;
  bool progress_monotonic = true;
  ASSERT_TRUE(run.Run(threads,
                      [&](int64_t elapsed) {
                        progress_monotonic = progress_monotonic && elapsed >= last_progress;
                        last_progress = elapsed;
                      })
                  .ok());
  const RunReport& report = run.LastReport();
  EXPECT_TRUE(progress_monotonic);
  EXPECT_GT(report.elapsed_ms, CBenchmarkRun::kRunMs);
  EXPECT_GT(report.score, 0);
  EXPECT_LE(report.score, report.transforms);
  for (const WorkerReport& worker : report.workers) {
    EXPECT_GT(worker.transforms, 0);
    EXPECT_GT(worker.cpu_share, 0.0);
  }
  const std::string clock = ToUtf8(report.clock);
  EXPECT_TRUE(IsClockText(clock)) << clock;
}

}  // namespace
}  // namespace kelvrane
