// Our sine and cosine (bench/vector_math.h) against glibc's: the scalar sin,
// and libmvec's vector forms in the engine's own loops, width by width (AVX2,
// AVX-512), the same loop code over each (sine_loops.h).
//
// The signal benchmarks cycle k through the 400 iterations the accuracy test
// covers, 65536 samples a synthesis; the window benchmarks compute the Hann
// weights of the largest transform, 32768 cosines. The time measured is this
// process's processor time, which keeps the figures comparable on a machine
// shared with other work. Every benchmark runs 15 times, the repetitions of
// all of them interleaved in random order (flags given later win). Prints
// the medians, then per pair the ratio of the medians and each side's time
// per value.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/kernel_path.h"
#include "bench/vector_math.h"
#include "sine_loops.h"

namespace kelvrane {
namespace {

using sine_loops::kSamples;
using sine_loops::kSignalPi;
constexpr int kIterations = 400;
constexpr int kWindowValues = kSamples / 2;

template <typename Synthesize>
void RunSignal(benchmark::State& state, Synthesize synthesize) {
  std::vector<float> out(kSamples);
  int k = 0;
  for (auto _ : state) {
    synthesize(k, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
    k = (k + 1) % kIterations;
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}

void RunWindow(benchmark::State& state, void (*window)(float*)) {
  std::vector<float> out(kWindowValues);
  for (auto _ : state) {
    window(out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWindowValues);
}

template <double (*kSine)(double)>
void ScalarSynthesis(int k, float* out) {
  const double denominator = k + 180.0;
  for (int i = 0; i < kSamples; ++i)
    out[i] = static_cast<float>(kSine((i * kSignalPi) / denominator));
}

double LibrarySin(double x) { return std::sin(x); }

// Angles a block at a time into a buffer, then an array sine.
template <void (*kSineArray)(const double*, double*, int)>
void ArraySynthesis(int k, float* out) {
  constexpr int kBlock = 512;
  double angles[kBlock];
  const double denominator = k + 180.0;
  for (int begin = 0; begin < kSamples; begin += kBlock) {
    for (int i = 0; i < kBlock; ++i) angles[i] = ((begin + i) * kSignalPi) / denominator;
    kSineArray(angles, angles, kBlock);
    for (int i = 0; i < kBlock; ++i) out[begin + i] = static_cast<float>(angles[i]);
  }
}

// Keeps the median processor time of every benchmark and prints the ratios.
class MedianRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians_[run.run_name.function_name] = run.GetAdjustedCPUTime();
      }
    }
  }

  void PrintRatios() {
    std::printf(
        "\nMedian processor time; ratio = theirs / ours, above 1: ours is faster\n"
        "  %-19s / %-21s %6s  %9s %9s\n",
        "theirs", "ours", "ratio", "ns/value", "ns/value");
    Ratio("GlibcScalar", "OursScalar", kSamples);
    Ratio("GlibcScalar", "OursPortable", kSamples);
    Ratio("LibmvecSignalAvx2", "OursSignalAvx2", kSamples);
    Ratio("LibmvecSignalAvx2", "OursPlainSignalAvx2", kSamples);
    Ratio("LibmvecWindowAvx2", "OursWindowAvx2", kWindowValues);
    Ratio("LibmvecSignalAvx512", "OursSignalAvx512", kSamples);
    Ratio("LibmvecSignalAvx512", "OursPlainSignalAvx512", kSamples);
    Ratio("LibmvecWindowAvx512", "OursWindowAvx512", kWindowValues);
  }

 private:
  void Ratio(const std::string& theirs, const std::string& ours, int values) {
    if (!medians_.count(theirs) || !medians_.count(ours)) return;
    // The medians are in microseconds.
    std::printf("  %-19s / %-21s %6.3f  %9.3f %9.3f\n", theirs.c_str(), ours.c_str(),
                medians_[theirs] / medians_[ours], medians_[theirs] * 1000.0 / values,
                medians_[ours] * 1000.0 / values);
  }

  std::map<std::string, double> medians_;
};

void RegisterAll() {
  auto add = [](const char* name, auto run) {
    benchmark::RegisterBenchmark(name, run)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
  };
  add("GlibcScalar", [](benchmark::State& s) { RunSignal(s, ScalarSynthesis<LibrarySin>); });
  add("OursScalar", [](benchmark::State& s) { RunSignal(s, ScalarSynthesis<vector_math::Sin>); });
  add("OursPortable",
      [](benchmark::State& s) { RunSignal(s, ArraySynthesis<vector_math::SinArray>); });
  // The engine's AVX2 path needs FMA as well, and so do libmvec's AVX2 forms.
  if (KernelPathSupported(KernelPath::kAvx2)) {
    add("LibmvecSignalAvx2",
        [](benchmark::State& s) { RunSignal(s, sine_loops::LibmvecSignalAvx2); });
    add("OursSignalAvx2", [](benchmark::State& s) { RunSignal(s, sine_loops::OursSignalAvx2); });
    add("OursPlainSignalAvx2",
        [](benchmark::State& s) { RunSignal(s, sine_loops::OursPlainSignalAvx2); });
    add("LibmvecWindowAvx2",
        [](benchmark::State& s) { RunWindow(s, sine_loops::LibmvecWindowAvx2); });
    add("OursWindowAvx2", [](benchmark::State& s) { RunWindow(s, sine_loops::OursWindowAvx2); });
  }
  if (KernelPathSupported(KernelPath::kAvx512)) {
    add("LibmvecSignalAvx512",
        [](benchmark::State& s) { RunSignal(s, sine_loops::LibmvecSignalAvx512); });
    add("OursSignalAvx512",
        [](benchmark::State& s) { RunSignal(s, sine_loops::OursSignalAvx512); });
    add("OursPlainSignalAvx512",
        [](benchmark::State& s) { RunSignal(s, sine_loops::OursPlainSignalAvx512); });
    add("LibmvecWindowAvx512",
        [](benchmark::State& s) { RunWindow(s, sine_loops::LibmvecWindowAvx512); });
    add("OursWindowAvx512",
        [](benchmark::State& s) { RunWindow(s, sine_loops::OursWindowAvx512); });
  }
}

}  // namespace
}  // namespace kelvrane

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=15";
  char interleaved[] = "--benchmark_enable_random_interleaving=true";
  char min_time[] = "--benchmark_min_time=0.2";
  char aggregates_only[] = "--benchmark_report_aggregates_only=true";
  args.insert(args.begin() + 1, {repetitions, interleaved, min_time, aggregates_only});
  int count = static_cast<int>(args.size());
  kelvrane::RegisterAll();
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  kelvrane::MedianRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
