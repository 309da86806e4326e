// What noting a worker's processor once per transform costs: the system call
// (sched_getcpu, GetCurrentProcessorNumberEx) and the tally, against one
// transform (BM_Iteration in iteration_benchmark.cc, hundreds of
// microseconds).
#include <benchmark/benchmark.h>

#include "bench/processor_tally.h"
#include "common/processors_current.h"

namespace kelvrane {
namespace {

void BM_CurrentProcessorNumber(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(CurrentProcessorNumber());
}
BENCHMARK(BM_CurrentProcessorNumber);

// What the worker's loop adds per transform.
void BM_NoteProcessor(benchmark::State& state) {
  ProcessorTally tally;
  for (auto _ : state) tally.Note(CurrentProcessorNumber());
  benchmark::DoNotOptimize(tally.Shares());
}
BENCHMARK(BM_NoteProcessor);

}  // namespace
}  // namespace kelvrane
