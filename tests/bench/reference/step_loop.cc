// Runs one step of a worker's iteration a given number of times, on the
// plain engine or on one kernel path, and nothing else: a fixed workload for
// counting instructions where no timer means anything (under an emulator, see
// scripts/count-aarch64-instructions.sh). The work outside the loop is the
// same whatever the count, so the difference between two counts is the cost
// of the extra repetitions.
//
//   kelvrane_step_loop STEP ENGINE COUNT
//   STEP: iteration (signal + Analyze), signal, window or transform
//   ENGINE: plain, or a kernel path's name (portable, avx2, avx512, neon)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/fft_analyzer.h"
#include "bench/kernel_path.h"
#include "bench/signal.h"
#include "tests/bench/reference/reference_engine.h"

namespace kelvrane {
namespace {

constexpr int kPoints = kSignalSamples;
constexpr int kLog2Points = 16;

// One step of a worker's iteration; Engine is CFftAnalyzer or
// ReferenceFftAnalyzer, Synthesize the matching signal.
template <typename Engine, void (*Synthesize)(int, float*)>
int RunStep(const std::string& step, int count) {
  Engine engine;
  std::vector<float> samples(kPoints), re(kPoints), im(kPoints);
  Synthesize(0, samples.data());
  if (step == "transform") engine.PrepareTwiddles(kPoints, -1.0);
  float checksum = 0;
  for (int k = 0; k < count; ++k) {
    if (step == "iteration") {
      Synthesize(k, samples.data());
      engine.Analyze(samples.data(), kPoints, 0, 0, 1);
    } else if (step == "signal") {
      Synthesize(k, samples.data());
    } else if (step == "window") {
      engine.ApplyWindow(samples.data(), kPoints, 0);
    } else if (step == "transform") {
      engine.Transform(re.data(), im.data(), kLog2Points, 1);
    } else {
      std::fprintf(stderr, "unknown step %s\n", step.c_str());
      return 2;
    }
    checksum += samples[k % kPoints] + re[k % kPoints];
  }
  std::printf("%g\n", static_cast<double>(checksum));
  return 0;
}

int Main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s STEP ENGINE COUNT\n", argv[0]);
    return 2;
  }
  const std::string step = argv[1], engine = argv[2];
  const int count = std::atoi(argv[3]);
  if (engine == "plain")
    return RunStep<ReferenceFftAnalyzer, ReferenceSynthesizeSignal>(step, count);
  for (KernelPath path :
       {KernelPath::kPortable, KernelPath::kAvx2, KernelPath::kAvx512, KernelPath::kNeon}) {
    if (engine != KernelPathName(path)) continue;
    if (!ForceKernelPath(path)) {
      std::fprintf(stderr, "this processor cannot run %s\n", engine.c_str());
      return 1;
    }
    return RunStep<CFftAnalyzer, SynthesizeSignal>(step, count);
  }
  std::fprintf(stderr, "unknown engine %s\n", engine.c_str());
  return 2;
}

}  // namespace
}  // namespace kelvrane

int main(int argc, char** argv) { return kelvrane::Main(argc, argv); }
