/*
 * Sorts a machine's processors into performance and efficiency cores and counts the physical cores
 * of each. ClassifyCoreTypes gets a rule based on one kind of fact from ChooseClassifier, applies
 * it to the processors, and has CountCores turn processors into cores. The result is empty unless
 * both kinds turn up. MachineCoreTopology runs this on the system's facts and, if that gives
 * nothing, once more with CPUID's. ParseProcessorList stands apart and turns Linux's list text
 * into numbers.
 */
#include "sysinfo/core_types.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace kelvrane {
namespace {

using Classifier = std::function<std::optional<CoreType>(const ProcessorFacts&)>;

// Every processor must have the fact for it to count, and it must tell at
// least two processors apart.
bool AllKnownAndDiffering(const std::vector<ProcessorFacts>& processors,
                          int64_t (*fact)(const ProcessorFacts&)) {
  std::set<int64_t> values;
  for (const ProcessorFacts& p : processors) {
    if (fact(p) < 0) return false;
    values.insert(fact(p));
  }
  return values.size() > 1;
}

int64_t HighestOf(const std::vector<ProcessorFacts>& processors,
                  int64_t (*fact)(const ProcessorFacts&)) {
  int64_t highest = 0;
  for (const ProcessorFacts& p : processors) highest = std::max(highest, fact(p));
  return highest;
}

// Near the highest value: performance; further below: efficiency.
Classifier ByFractionOfHighest(const std::vector<ProcessorFacts>& processors,
                               int64_t (*fact)(const ProcessorFacts&)) {
  // Worked out once and captured by value, so the classifier does not depend on the vector
  // afterwards. With a highest capacity of 1024 the limit is 819.2: 820 is a performance
  // processor, 446 an efficiency one.
  const double highest = static_cast<double>(HighestOf(processors, fact));
  return [=](const ProcessorFacts& p) -> std::optional<CoreType> {
    return static_cast<double>(fact(p)) >= kPerformanceFraction * highest ? CoreType::kPerformance
                                                                          : CoreType::kEfficiency;
  };
}

int64_t EfficiencyClassOf(const ProcessorFacts& p) { return p.efficiency_class; }
int64_t CapacityOf(const ProcessorFacts& p) { return p.capacity; }
int64_t MaxKhzOf(const ProcessorFacts& p) { return p.max_khz; }

// The first fact that qualifies settles the matter; later ones are not tried even if it then puts
// all processors in one kind.
std::optional<Classifier> ChooseClassifier(const std::vector<ProcessorFacts>& processors) {
  // Windows says outright when it tells classes apart; all in one class, it
  // may still be a hybrid processor that CPUID tells apart.
  if (AllKnownAndDiffering(processors, &EfficiencyClassOf)) {
    const int64_t highest = HighestOf(processors, &EfficiencyClassOf);
    return Classifier([highest](const ProcessorFacts& p) -> std::optional<CoreType> {
      // Of classes 0, 1 and 2, only 2 is performance.
      return p.efficiency_class == highest ? CoreType::kPerformance : CoreType::kEfficiency;
    });
  }
  if (std::any_of(processors.begin(), processors.end(),
                  [](const auto& p) { return p.pmu != HybridPmu::kNone; })) {
    return Classifier([](const ProcessorFacts& p) -> std::optional<CoreType> {
      if (p.pmu == HybridPmu::kCore) return CoreType::kPerformance;
      if (p.pmu == HybridPmu::kAtom) return CoreType::kEfficiency;
      // A processor in neither folder still counts, as one of the other cores.
      return CoreType::kUnknown;
    });
  }
  if (AllKnownAndDiffering(processors, &CapacityOf))
    return ByFractionOfHighest(processors, &CapacityOf);
  if (std::any_of(processors.begin(), processors.end(),
                  [](const auto& p) { return p.cpuid_core_type != 0; })) {
    return Classifier([](const ProcessorFacts& p) -> std::optional<CoreType> {
      if (p.cpuid_core_type == kCpuidCoreTypeCore) return CoreType::kPerformance;
      if (p.cpuid_core_type == kCpuidCoreTypeAtom) return CoreType::kEfficiency;
      return CoreType::kUnknown;
    });
  }
  if (AllKnownAndDiffering(processors, &MaxKhzOf))
    return ByFractionOfHighest(processors, &MaxKhzOf);
  return std::nullopt;
}

void CountCores(const std::vector<ProcessorFacts>& processors, CoreTopology* topology) {
  // SMT siblings share a core; a processor whose core is unknown is its own.
  std::set<std::pair<CoreType, int>> cores;
  for (const ProcessorFacts& p : processors) {
    const CoreType type = topology->types.Of(p.number);
    // The type is part of the key, so one core number under two types makes two cores; two
    // processors of core 0 with the same type make one.
    if (p.core >= 0 && !cores.insert({type, p.core}).second) continue;
    switch (type) {
      case CoreType::kPerformance:
        ++topology->performance_cores;
        break;
      case CoreType::kEfficiency:
        ++topology->efficiency_cores;
        break;
      case CoreType::kUnknown:
        ++topology->unknown_cores;
        break;
    }
  }
  // The types member carries its own copy of this count, so it is set after the loop.
  topology->types.performance_cores = topology->performance_cores;
}

}  // namespace

CoreTopology ClassifyCoreTypes(const std::vector<ProcessorFacts>& processors) {
  CoreTopology topology;
  const std::optional<Classifier> classify = ChooseClassifier(processors);
  if (!classify) return topology;
  bool performance = false;
  bool efficiency = false;
  std::vector<CoreType>& types = topology.types.by_processor;
  for (const ProcessorFacts& p : processors) {
    // The number is the index into types, so a processor without one has no place there.
    if (p.number < 0) continue;
    const CoreType type = (*classify)(p).value_or(CoreType::kUnknown);
    if (static_cast<size_t>(p.number) >= types.size())
      types.resize(static_cast<size_t>(p.number) + 1);
    types[static_cast<size_t>(p.number)] = type;
    performance |= type == CoreType::kPerformance;
    efficiency |= type == CoreType::kEfficiency;
  }
  // One kind alone (a single hybrid folder, say) tells nothing apart.
  if (!performance || !efficiency) return CoreTopology{};
  CountCores(processors, &topology);
  return topology;
}

std::string CoreTopology::Description() const {
  if (!Mixed()) return {};
  std::string text = std::to_string(performance_cores) + " performance + " +
                     std::to_string(efficiency_cores) + " efficiency";
  if (unknown_cores > 0) text += " + " + std::to_string(unknown_cores) + " other";
  return text + " cores";
}

std::vector<int> ParseProcessorList(std::string_view text) {
  std::vector<int> numbers;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  size_t at = 0;
  auto number = [&](int* out) {
    const size_t begin = at;
    int64_t value = 0;
    // Stopping at 1000000 keeps value within int and bounds the length of a range; 999999 is the
    // largest number accepted.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && value < 1000000) {
      value = value * 10 + (text[at++] - '0');
    }
    *out = static_cast<int>(value);
    return at > begin && value < 1000000;
  };
  while (at < text.size()) {
    int first = 0;
    int last = 0;
    if (!number(&first)) return {};
    last = first;
    if (at < text.size() && text[at] == '-') {
      ++at;
      if (!number(&last) || last < first) return {};
    }
    for (int n = first; n <= last; ++n) numbers.push_back(n);
    // Steps over the comma; anything else makes the whole text invalid, and the numbers already
    // read are dropped.
    if (at < text.size() && text[at++] != ',') return {};
    // Without this, text ending in a comma would leave the loop and pass as a list.
    if (at == text.size() && text.back() == ',') return {};
  }
  return numbers;
}

const CoreTopology& MachineCoreTopology() {
  // A function-local static is initialised once, and callers arriving meanwhile wait for it, so
  // they all get the same finished object.
  static const CoreTopology topology = [] {
    std::vector<ProcessorFacts> facts = ReadSystemProcessorFacts();
    CoreTopology classified = ClassifyCoreTypes(facts);
    // CPUID is left for last because asking it runs a thread on each processor; when the system's
    // facts suffice, even frequencies alone, it is not asked.
    if (classified.Mixed()) return classified;
    AddCpuidCoreTypes(&facts);
    return ClassifyCoreTypes(facts);
  }();
  return topology;
}

}  // namespace kelvrane
