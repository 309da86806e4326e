// The signal's synthesis (65536 samples of float(sin((i*pi)/(k+180)))) with
// our sine (bench/vector_math.h) against glibc's scalar sin and its vector
// sines (libmvec), form by form: scalar, portable arrays, AVX2, AVX-512.
//
// Each benchmark cycles k through the 400 iterations the accuracy test
// covers. The vector loops are those of the engine's kernels: angles in
// registers, one sine call per vector, rounding to float. The time measured
// is this process's processor time, which keeps the figures comparable on a
// machine shared with other work. Prints the usual table (repeated 5 times
// unless --benchmark_repetitions says otherwise) and then the ratios of the
// medians.
#include "bench/vector_math_x86.h"  // first: it quiets immintrin.h's warnings

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/kernel_path.h"
#include "bench/signal.h"
#include "bench/vector_math.h"

// glibc's vector sines.
extern "C" __m256d _ZGVdN4v_sin(__m256d);
extern "C" __m512d _ZGVeN8v_sin(__m512d);

namespace kelvrane {
namespace {

constexpr int kSamples = kSignalSamples;
constexpr int kIterations = 400;
constexpr double kSignalPi = 3.14159265358979;

template <typename Synthesize>
void Run(benchmark::State& state, Synthesize synthesize) {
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

template <double (*kSine)(double)>
void ScalarSynthesis(int k, float* out) {
  const double denominator = k + 180.0;
  for (int i = 0; i < kSamples; ++i)
    out[i] = static_cast<float>(kSine((i * kSignalPi) / denominator));
}

double LibrarySin(double x) { return std::sin(x); }

void GlibcScalar(benchmark::State& state) { Run(state, ScalarSynthesis<LibrarySin>); }

void OursScalar(benchmark::State& state) { Run(state, ScalarSynthesis<vector_math::Sin>); }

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

void OursPortable(benchmark::State& state) { Run(state, ArraySynthesis<vector_math::SinArray>); }
void OursAvx2Array(benchmark::State& state) {
  Run(state, ArraySynthesis<vector_math::SinArrayAvx2>);
}
void OursAvx512Array(benchmark::State& state) {
  Run(state, ArraySynthesis<vector_math::SinArrayAvx512>);
}

__attribute__((target("avx2"), always_inline)) inline void Avx2Synthesis(int k, float* out,
                                                                         __m256d (*sine)(__m256d)) {
  const __m256d pi = _mm256_set1_pd(kSignalPi);
  const __m256d divisor = _mm256_set1_pd(k + 180.0);
  const __m256d four = _mm256_set1_pd(4.0);
  __m256d index = _mm256_setr_pd(0, 1, 2, 3);
  for (int i = 0; i < kSamples; i += 4) {
    const __m256d angle = _mm256_div_pd(_mm256_mul_pd(index, pi), divisor);
    _mm_storeu_ps(out + i, _mm256_cvtpd_ps(sine(angle)));
    index = _mm256_add_pd(index, four);
  }
}

__attribute__((target("avx2"))) void LibmvecAvx2Synthesis(int k, float* out) {
  Avx2Synthesis(k, out, _ZGVdN4v_sin);
}

__attribute__((target("avx2"))) void OursAvx2Synthesis(int k, float* out) {
  Avx2Synthesis(k, out, vector_math::Sin4);
}

__attribute__((target("avx512f"), always_inline)) inline void Avx512Synthesis(
    int k, float* out, __m512d (*sine)(__m512d)) {
  const __m512d pi = _mm512_set1_pd(kSignalPi);
  const __m512d divisor = _mm512_set1_pd(k + 180.0);
  const __m512d eight = _mm512_set1_pd(8.0);
  __m512d index = _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7);
  for (int i = 0; i < kSamples; i += 8) {
    const __m512d angle = _mm512_div_pd(_mm512_mul_pd(index, pi), divisor);
    _mm256_storeu_ps(out + i, _mm512_cvtpd_ps(sine(angle)));
    index = _mm512_add_pd(index, eight);
  }
}

__attribute__((target("avx512f"))) void LibmvecAvx512Synthesis(int k, float* out) {
  Avx512Synthesis(k, out, _ZGVeN8v_sin);
}

__attribute__((target("avx512f"))) void OursAvx512Synthesis(int k, float* out) {
  Avx512Synthesis(k, out, vector_math::Sin8);
}

void LibmvecAvx2(benchmark::State& state) { Run(state, LibmvecAvx2Synthesis); }
void OursAvx2(benchmark::State& state) { Run(state, OursAvx2Synthesis); }
void LibmvecAvx512(benchmark::State& state) { Run(state, LibmvecAvx512Synthesis); }
void OursAvx512(benchmark::State& state) { Run(state, OursAvx512Synthesis); }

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
    std::printf("\nMedian processor time per synthesis; ratio > 1: ours is faster\n");
    Ratio("GlibcScalar", "OursScalar");
    Ratio("GlibcScalar", "OursPortable");
    Ratio("LibmvecAvx2", "OursAvx2");
    Ratio("LibmvecAvx512", "OursAvx512");
    Ratio("GlibcScalar", "OursAvx2");
  }

 private:
  void Ratio(const std::string& theirs, const std::string& ours) {
    if (!medians_.count(theirs) || !medians_.count(ours)) return;
    std::printf("  %-14s / %-14s %6.2f  (%.0f us / %.0f us)\n", theirs.c_str(), ours.c_str(),
                medians_[theirs] / medians_[ours], medians_[theirs], medians_[ours]);
  }

  std::map<std::string, double> medians_;
};

void RegisterAll() {
  auto add = [](const char* name, void (*fn)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, fn)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
  };
  add("GlibcScalar", GlibcScalar);
  add("OursScalar", OursScalar);
  add("OursPortable", OursPortable);
  // Our AVX2 form needs AVX2 alone, libmvec's FMA too; the engine's AVX2
  // path checks for both.
  if (KernelPathSupported(KernelPath::kAvx2)) {
    add("LibmvecAvx2", LibmvecAvx2);
    add("OursAvx2", OursAvx2);
    add("OursAvx2Array", OursAvx2Array);
  }
  if (KernelPathSupported(KernelPath::kAvx512)) {
    add("LibmvecAvx512", LibmvecAvx512);
    add("OursAvx512", OursAvx512);
    add("OursAvx512Array", OursAvx512Array);
  }
}

}  // namespace
}  // namespace kelvrane

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=5";
  char aggregates_only[] = "--benchmark_report_aggregates_only=true";
  args.insert(args.begin() + 1, {repetitions, aggregates_only});  // later flags win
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
