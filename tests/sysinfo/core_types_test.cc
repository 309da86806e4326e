#include "sysinfo/core_types.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kelvrane {
namespace {

// `count` processors from `first`, each made by `fill` from its number.
void Add(std::vector<ProcessorFacts>* facts, int first, int count,
         const std::function<void(ProcessorFacts&)>& fill) {
  for (int n = first; n < first + count; ++n) {
    ProcessorFacts p;
    p.number = n;
    p.core = n;
    fill(p);
    facts->push_back(p);
  }
}

// 8 performance cores first, then 16 efficiency cores; with SMT each
// performance core has two processors (0-1, 2-3, ...).
std::vector<ProcessorFacts> Hybrid8And16(bool smt,
                                         const std::function<void(ProcessorFacts&, bool)>& mark) {
  std::vector<ProcessorFacts> facts;
  const int performance = smt ? 16 : 8;
  Add(&facts, 0, performance, [&](ProcessorFacts& p) {
    if (smt) p.core = p.number / 2 * 2;
    mark(p, true);
  });
  Add(&facts, performance, 16, [&](ProcessorFacts& p) { mark(p, false); });
  return facts;
}

TEST(CoreTypes, FakeTopologies) {
  const auto by_pmu = [](ProcessorFacts& p, bool fast) {
    p.pmu = fast ? HybridPmu::kCore : HybridPmu::kAtom;
  };
  const auto by_cpuid = [](ProcessorFacts& p, bool fast) {
    p.cpuid_core_type = fast ? kCpuidCoreTypeCore : kCpuidCoreTypeAtom;
  };
  const auto by_frequency = [](ProcessorFacts& p, bool fast) {
    p.max_khz = fast ? 5400000 : 4200000;
  };
  // Windows: higher class is faster; every processor has one.
  const auto by_class = [](ProcessorFacts& p, bool fast) { p.efficiency_class = fast ? 1 : 0; };

  std::vector<ProcessorFacts> alike;
  Add(&alike, 0, 4, [](ProcessorFacts& p) {
    p.capacity = 1024;
    p.max_khz = 3000000;
  });
  std::vector<ProcessorFacts> windows_alike;
  Add(&windows_alike, 0, 8, [](ProcessorFacts& p) { p.efficiency_class = 0; });
  // Favoured cores a few percent faster than the rest are still one kind.
  std::vector<ProcessorFacts> favoured_cores;
  Add(&favoured_cores, 0, 8,
      [](ProcessorFacts& p) { p.max_khz = p.number < 2 ? 5800000 : 5500000; });
  // Only one hybrid folder says nothing about the other processors.
  std::vector<ProcessorFacts> one_folder;
  Add(&one_folder, 0, 4, [](ProcessorFacts& p) { p.pmu = HybridPmu::kCore; });
  // ARM: four little cores, three big and one prime (capacities as Linux
  // gives them).
  std::vector<ProcessorFacts> big_little;
  Add(&big_little, 0, 4, [](ProcessorFacts& p) { p.capacity = 446; });
  Add(&big_little, 4, 3, [](ProcessorFacts& p) { p.capacity = 871; });
  Add(&big_little, 7, 1, [](ProcessorFacts& p) { p.capacity = 1024; });
  // A capacity missing on one processor makes capacities count for nothing.
  std::vector<ProcessorFacts> capacity_gap = big_little;
  capacity_gap[5].capacity = -1;
  // Windows classes differ: they win over a frequency that would say alike.
  std::vector<ProcessorFacts> class_first = Hybrid8And16(true, by_class);
  for (ProcessorFacts& p : class_first) p.max_khz = 4000000;
  // Windows puts hybrid processors in one class: CPUID tells them apart.
  std::vector<ProcessorFacts> one_class_cpuid =
      Hybrid8And16(false, [&](ProcessorFacts& p, bool fast) {
        p.efficiency_class = 0;
        by_cpuid(p, fast);
      });
  // A processor outside both hybrid folders is of unknown type.
  std::vector<ProcessorFacts> unlisted = Hybrid8And16(false, by_pmu);
  Add(&unlisted, 24, 1, [](ProcessorFacts&) {});

  const struct {
    const char* name;
    std::vector<ProcessorFacts> facts;
    std::string description;
    int performance_cores;
    std::vector<std::pair<int, CoreType>> spot_checks;
  } kCases[] = {
      {"all alike", alike, "", 0, {}},
      {"Windows, one class", windows_alike, "", 0, {}},
      {"favoured cores", favoured_cores, "", 0, {}},
      {"one hybrid folder", one_folder, "", 0, {}},
      {"8P+16E with SMT, hybrid folders",
       Hybrid8And16(true, by_pmu),
       "8 performance + 16 efficiency cores",
       8,
       {{0, CoreType::kPerformance}, {15, CoreType::kPerformance}, {16, CoreType::kEfficiency}}},
      {"8P+16E without SMT, hybrid folders",
       Hybrid8And16(false, by_pmu),
       "8 performance + 16 efficiency cores",
       8,
       {{7, CoreType::kPerformance}, {8, CoreType::kEfficiency}, {23, CoreType::kEfficiency}}},
      {"8P+16E with SMT, CPUID",
       Hybrid8And16(true, by_cpuid),
       "8 performance + 16 efficiency cores",
       8,
       {{15, CoreType::kPerformance}, {31, CoreType::kEfficiency}}},
      {"8P+16E without SMT, frequency",
       Hybrid8And16(false, by_frequency),
       "8 performance + 16 efficiency cores",
       8,
       {{0, CoreType::kPerformance}, {8, CoreType::kEfficiency}}},
      {"8P+16E with SMT, Windows classes",
       class_first,
       "8 performance + 16 efficiency cores",
       8,
       {{1, CoreType::kPerformance}, {16, CoreType::kEfficiency}}},
      {"Windows one class, CPUID",
       one_class_cpuid,
       "8 performance + 16 efficiency cores",
       8,
       {{0, CoreType::kPerformance}, {8, CoreType::kEfficiency}}},
      {"ARM big.LITTLE",
       big_little,
       "4 performance + 4 efficiency cores",
       4,
       {{0, CoreType::kEfficiency},
        {3, CoreType::kEfficiency},
        {4, CoreType::kPerformance},
        {7, CoreType::kPerformance}}},
      {"ARM, a capacity missing", capacity_gap, "", 0, {}},
      {"outside both hybrid folders",
       unlisted,
       "8 performance + 16 efficiency + 1 other cores",
       8,
       {{24, CoreType::kUnknown}, {99, CoreType::kUnknown}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const CoreTopology topology = ClassifyCoreTypes(c.facts);
    EXPECT_EQ(topology.Description(), c.description);
    EXPECT_EQ(topology.Mixed(), !c.description.empty());
    EXPECT_EQ(topology.types.performance_cores, c.performance_cores);
    if (!topology.Mixed()) {
      EXPECT_TRUE(topology.types.by_processor.empty());
    }
    for (const auto& [processor, type] : c.spot_checks) {
      SCOPED_TRACE(processor);
      EXPECT_EQ(topology.types.Of(processor), type);
    }
  }
}

TEST(CoreTypes, ProcessorLists) {
  const struct {
    const char* text;
    std::vector<int> numbers;
  } kCases[] = {
      {"0-3\n", {0, 1, 2, 3}},
      {"0,16\n", {0, 16}},
      {"0-1,4,6-7", {0, 1, 4, 6, 7}},
      {"5", {5}},
      {"", {}},
      {"3-1", {}},
      {"0-", {}},
      {"0,,1", {}},
      {"0,", {}},
      {"a", {}},
      {"99999999", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseProcessorList(c.text), c.numbers);
  }
}

}  // namespace
}  // namespace kelvrane
