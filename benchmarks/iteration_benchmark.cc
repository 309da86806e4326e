// Time of one worker iteration (signal synthesis + Analyze) and of each half.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/fft_analyzer.h"
#include "bench/signal.h"

namespace kelvrane {
namespace {

// k restarts at 0 on each call of this function and grows by one per pass, so the reported time is
// a mean over the signals 0, 1, 2 and so on.
void BM_Synthesize(benchmark::State& state) {
  auto signal = std::make_unique<float[]>(kSignalSamples);
  int k = 0;
  for (auto _ : state) {
    SynthesizeSignal(k++, signal.get());
    benchmark::DoNotOptimize(signal.get());
  }
}
BENCHMARK(BM_Synthesize)->Unit(benchmark::kMicrosecond);

void BM_Analyze(benchmark::State& state) {
  auto signal = std::make_unique<float[]>(kSignalSamples);
  auto fresh = std::make_unique<float[]>(kSignalSamples);
  SynthesizeSignal(0, fresh.get());
  // Built once ahead of the loop, so its construction is not timed.
  CFftAnalyzer analyzer;
  for (auto _ : state) {
    // The refill stays off the clock; it gives each Analyze call the samples of signal 0, whatever
    // the previous call left in the buffer.
    state.PauseTiming();
    std::copy(fresh.get(), fresh.get() + kSignalSamples, signal.get());
    state.ResumeTiming();
    benchmark::DoNotOptimize(analyzer.Analyze(signal.get(), kSignalSamples, 0, 0, 1));
  }
}
BENCHMARK(BM_Analyze)->Unit(benchmark::kMicrosecond);

void BM_Iteration(benchmark::State& state) {
  auto signal = std::make_unique<float[]>(kSignalSamples);
  CFftAnalyzer analyzer;
  int k = 0;
  for (auto _ : state) {
    // Synthesis refills the buffer before each Analyze, so no untimed restore is needed here.
    SynthesizeSignal(k++, signal.get());
    benchmark::DoNotOptimize(analyzer.Analyze(signal.get(), kSignalSamples, 0, 0, 1));
  }
}
BENCHMARK(BM_Iteration)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelvrane
