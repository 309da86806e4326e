/*
 * Checks when MixedCoreTypes calls a run mixed, using hand-written traces of processor number and
 * transform count. No thread runs, so the results do not depend on the machine. The tests share
 * one layout of processors, and the later ones raise its number of performance cores or leave the
 * layout out.
 */
#include "bench/core_mixing.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvrane {
namespace {

// Processors 0-3: two performance cores with two processors each; 4-11:
// efficiency cores.
ProcessorCoreTypes TwoPerformanceCores() {
  ProcessorCoreTypes types;
  types.by_processor.assign(4, CoreType::kPerformance);
  types.by_processor.resize(12, CoreType::kEfficiency);
  types.performance_cores = 2;
  return types;
}

// A short stay on the other core type is tolerated: 5 of 3000 transforms (about 0.17%) do not
// count, while 30 of 3000 (1%) do. Once there are as many workers as performance cores, a worker
// on an efficiency core is expected.
TEST(CoreMixing, WorkerTraces) {
  using Trace = std::vector<ProcessorShare>;
  const struct {
    const char* name;
    std::vector<Trace> workers;
    bool mixed;
  } kCases[] = {
      {"1 thread on performance cores", {{{0, 2000}, {2, 1000}}}, false},
      {"1 thread moved between types", {{{0, 1500}, {5, 1500}}}, true},
      {"1 thread, a moment on an efficiency core", {{{0, 2995}, {5, 5}}}, false},
      {"1 thread, just enough on an efficiency core", {{{0, 2970}, {5, 30}}}, true},
      {"1 thread on an efficiency core alone", {{{6, 1600}}}, true},
      {"unknown processors count for neither type", {{{0, 2000}, {-1, 1000}, {40, 1000}}}, false},
      {"as many threads as performance cores, 1 on E", {{{0, 3000}}, {{7, 1500}}}, false},
      {"more threads than performance cores", {{{0, 3000}}, {{2, 3000}}, {{8, 1500}}}, false},
  };
  const ProcessorCoreTypes types = TwoPerformanceCores();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MixedCoreTypes(c.workers, types), c.mixed);
  }
}

// The traces of processors 0 and 7 are not mixed with two performance cores, but with three both
// workers would have fitted.
TEST(CoreMixing, FewerThreadsThanPerformanceCores) {
  ProcessorCoreTypes types = TwoPerformanceCores();
  types.performance_cores = 3;  // as if processors 0-5 held three cores
  const std::vector<std::vector<ProcessorShare>> two_workers = {{{0, 3000}}, {{7, 1500}}};
  EXPECT_TRUE(MixedCoreTypes(two_workers, types));
  const std::vector<std::vector<ProcessorShare>> both_on_performance = {{{0, 3000}}, {{2, 3000}}};
  EXPECT_FALSE(MixedCoreTypes(both_on_performance, types));
}

TEST(CoreMixing, AlikeProcessorsNeverMix) {
  const std::vector<std::vector<ProcessorShare>> moved = {{{0, 1500}, {5, 1500}}};
  EXPECT_FALSE(MixedCoreTypes(moved, ProcessorCoreTypes{}));
  EXPECT_FALSE(MixedCoreTypes({}, TwoPerformanceCores()));
}

}  // namespace
}  // namespace kelvrane
