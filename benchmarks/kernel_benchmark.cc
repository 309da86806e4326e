// The optimised engine against the plain one and against FFTW, in one process.
//
// Prints, for the plain engine (built at -O2) and for every kernel path this
// processor supports: one worker iteration (signal + Analyze) and each of its
// steps (signal, window, transform, magnitudes); FFTW's single-precision split
// transform of the same size (FFTW_MEASURE); then the ratios. With
// --benchmark_repetitions=R the ratios are taken pairwise per repetition and
// shown as median [min, max].
//
// Steps that change their input in place (window, transform) restore it
// before each call outside the timed region (manual timing), so every timed
// call sees the same data as a worker's iteration. The timer is the thread's
// processor time: on a machine shared with other work it counts only the time
// this thread ran, which keeps the figures comparable between runs.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/fft_analyzer.h"
#include "bench/fft_kernels.h"
#include "bench/kernel_path.h"
#include "bench/signal.h"
#include "tests/bench/reference/reference_engine.h"

namespace kelvrane {
namespace {

constexpr int kPoints = kSignalSamples;
constexpr int kLog2Points = 16;

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

struct AlignedFloats {
  explicit AlignedFloats(int count)
      : data(static_cast<float*>(fftwf_malloc(sizeof(float) * static_cast<size_t>(count)))) {}
  ~AlignedFloats() { fftwf_free(data); }
  float* data;
};

// The real and imaginary arrays of a transform, laid out as CFftAnalyzer
// lays out its own work arrays (one block, the imaginary part 2 KB past the
// end of the real part), so that the transform steps, FFTW's included, see
// the memory layout of a worker's iteration.
struct SplitArrays {
  static_assert(kPoints <= CFftAnalyzer::kMaxPoints);
  static constexpr int kImagOffset = CFftAnalyzer::kImagOffset;
  SplitArrays() : block(kImagOffset + kPoints), re(block.data), im(block.data + kImagOffset) {}
  AlignedFloats block;
  float* re;
  float* im;
};

// A worker's first signal after the window: the transform's usual input.
void WindowedSignal(float* out) {
  ReferenceSynthesizeSignal(0, out);
  ReferenceFftAnalyzer().ApplyWindow(out, kPoints, 0);
}

// Times body() alone after prepare() for every iteration.
template <typename Prepare, typename Body>
void TimeEach(benchmark::State& state, Prepare prepare, Body body) {
  for (auto _ : state) {
    prepare();
    const double start = ThreadSeconds();
    body();
    state.SetIterationTime(ThreadSeconds() - start);
  }
}

// The steps of one worker iteration, for either engine. Engine is
// CFftAnalyzer or ReferenceFftAnalyzer, Synthesize the matching signal.

template <typename Engine, void (*Synthesize)(int, float*)>
void IterationOf(benchmark::State& state) {
  AlignedFloats signal(kPoints);
  Engine engine;
  int k = 0;
  TimeEach(
      state, [] {},
      [&] {
        Synthesize(k++, signal.data);
        benchmark::DoNotOptimize(engine.Analyze(signal.data, kPoints, 0, 0, 1));
      });
}

template <void (*Synthesize)(int, float*)>
void SignalOf(benchmark::State& state) {
  AlignedFloats signal(kPoints);
  int k = 0;
  TimeEach(
      state, [] {},
      [&] {
        Synthesize(k++, signal.data);
        benchmark::ClobberMemory();
      });
}

template <typename Engine>
void WindowOf(benchmark::State& state) {
  AlignedFloats fresh(kPoints), signal(kPoints);
  ReferenceSynthesizeSignal(0, fresh.data);
  Engine engine;
  TimeEach(
      state, [&] { std::memcpy(signal.data, fresh.data, sizeof(float) * kPoints); },
      [&] {
        engine.ApplyWindow(signal.data, kPoints, 0);
        benchmark::ClobberMemory();
      });
}

// Times transform(re, im) on a worker's first windowed signal, restoring the
// input before every call.
template <typename TransformFn>
void TimeTransform(benchmark::State& state, SplitArrays& work, TransformFn transform) {
  AlignedFloats fresh(kPoints);
  WindowedSignal(fresh.data);
  TimeEach(
      state,
      [&] {
        std::memcpy(work.re, fresh.data, sizeof(float) * kPoints);
        std::memset(work.im, 0, sizeof(float) * kPoints);
      },
      [&] {
        transform(work.re, work.im);
        benchmark::ClobberMemory();
      });
}

template <typename Engine>
void TransformOf(benchmark::State& state) {
  SplitArrays work;
  Engine engine;
  engine.PrepareTwiddles(kPoints, -1.0);
  TimeTransform(state, work,
                [&](float* re, float* im) { engine.Transform(re, im, kLog2Points, 1); });
}

// --- The plain engine ---

void PlainIteration(benchmark::State& state) {
  IterationOf<ReferenceFftAnalyzer, ReferenceSynthesizeSignal>(state);
}
void PlainSignal(benchmark::State& state) { SignalOf<ReferenceSynthesizeSignal>(state); }
void PlainWindow(benchmark::State& state) { WindowOf<ReferenceFftAnalyzer>(state); }
void PlainTransform(benchmark::State& state) { TransformOf<ReferenceFftAnalyzer>(state); }

// --- The optimised engine, on the path given as the benchmark's argument ---

bool UsePath(benchmark::State& state) {
  if (ForceKernelPath(static_cast<KernelPath>(state.range(0)))) return true;
  state.SkipWithError("path not supported");
  return false;
}

void Iteration(benchmark::State& state) {
  if (UsePath(state)) IterationOf<CFftAnalyzer, SynthesizeSignal>(state);
}
void Signal(benchmark::State& state) {
  if (UsePath(state)) SignalOf<SynthesizeSignal>(state);
}
void Window(benchmark::State& state) {
  if (UsePath(state)) WindowOf<CFftAnalyzer>(state);
}
void Transform(benchmark::State& state) {
  if (UsePath(state)) TransformOf<CFftAnalyzer>(state);
}

void Magnitudes(benchmark::State& state) {
  if (!UsePath(state)) return;
  AlignedFloats re(kPoints), im(kPoints), out(kPoints);
  WindowedSignal(re.data);
  WindowedSignal(im.data);
  const auto& kernels = fft_kernels::ActiveKernels();
  TimeEach(
      state, [] {},
      [&] {
        kernels.magnitudes(re.data, im.data, out.data, kPoints / 2);
        benchmark::ClobberMemory();
      });
}

// --- FFTW: the same transform size and direction (exponent sign -1) on split
// arrays, in place ---

void FftwTransform(benchmark::State& state) {
  SplitArrays work;
  fftwf_iodim dim{kPoints, 1, 1};
  fftwf_plan plan = fftwf_plan_guru_split_dft(1, &dim, 0, nullptr, work.re, work.im, work.re,
                                              work.im, FFTW_MEASURE);
  if (plan == nullptr) {
    state.SkipWithError("FFTW made no plan");
    return;
  }
  TimeTransform(state, work,
                [&](float* re, float* im) { fftwf_execute_split_dft(plan, re, im, re, im); });
  fftwf_destroy_plan(plan);
}

// Collects every repetition's real time per benchmark name and prints the
// ratios after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        std::string name = run.run_name.str();
        const size_t suffix = name.find("/manual_time");
        if (suffix != std::string::npos) name.erase(suffix);
        times_[name].push_back(run.GetAdjustedRealTime());
      }
    }
  }

  void PrintRatios() {
    std::printf("\nRatios (median [min, max] over repetitions; > 1 means the second is faster)\n");
    const std::string best = std::string("/") + std::to_string(static_cast<int>(best_path_));
    Ratio("plain iteration / optimised iteration", "PlainIteration", "Iteration" + best);
    Ratio("plain signal / optimised signal", "PlainSignal", "Signal" + best);
    Ratio("plain window / optimised window", "PlainWindow", "Window" + best);
    Ratio("plain transform / optimised transform", "PlainTransform", "Transform" + best);
    Ratio("optimised transform / FFTW transform", "Transform" + best, "FftwTransform");
    for (int path = 0; path <= static_cast<int>(KernelPath::kNeon); ++path) {
      const std::string name = KernelPathName(static_cast<KernelPath>(path));
      Ratio("plain iteration / " + name + " iteration", "PlainIteration",
            "Iteration/" + std::to_string(path));
    }
  }

  KernelPath best_path_ = KernelPath::kPortable;

 private:
  void Ratio(const std::string& label, const std::string& numerator,
             const std::string& denominator) {
    const auto& a = times_[numerator];
    const auto& b = times_[denominator];
    const size_t count = std::min(a.size(), b.size());
    if (count == 0) return;
    std::vector<double> ratios;
    for (size_t i = 0; i < count; ++i) ratios.push_back(a[i] / b[i]);
    std::sort(ratios.begin(), ratios.end());
    const double median =
        count % 2 ? ratios[count / 2] : (ratios[count / 2 - 1] + ratios[count / 2]) / 2;
    std::printf("  %-46s %6.2f  [%.2f, %.2f]\n", label.c_str(), median, ratios.front(),
                ratios.back());
  }

  std::map<std::string, std::vector<double>> times_;
};

void RegisterAll(KernelPath best) {
  auto add = [](const char* name, void (*fn)(benchmark::State&)) {
    return benchmark::RegisterBenchmark(name, fn)->UseManualTime()->Unit(benchmark::kMicrosecond);
  };
  add("PlainIteration", PlainIteration);
  add("PlainSignal", PlainSignal);
  add("PlainWindow", PlainWindow);
  add("PlainTransform", PlainTransform);
  add("FftwTransform", FftwTransform);
  for (int path = 0; path <= static_cast<int>(best); ++path) {
    if (!KernelPathSupported(static_cast<KernelPath>(path))) continue;
    add("Iteration", Iteration)->Arg(path);
    add("Signal", Signal)->Arg(path);
    add("Window", Window)->Arg(path);
    add("Transform", Transform)->Arg(path);
    add("Magnitudes", Magnitudes)->Arg(path);
  }
}

}  // namespace
}  // namespace kelvrane

int main(int argc, char** argv) {
  using namespace kelvrane;
  const KernelPath best = ActiveKernelPath();
  std::printf("Kernel path chosen for this processor: %s (argument %d below)\n", ActiveKernelName(),
              static_cast<int>(best));
  RegisterAll(best);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  reporter.best_path_ = best;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  ForceKernelPath(best);
  return 0;
}
