// Which logical processors belong to performance cores and which to
// efficiency cores, on machines that mix them (hybrid x86, ARM big.LITTLE).
//
// The classification is pure: it reads facts about each processor that the
// system layer collected (core_types_posix.cc, core_types_windows.cc) and the
// processor itself told (CPUID, core_types_cpuid.cc), so that tests can give
// any machine. On a machine whose processors are all alike the result is
// empty and nothing about core types is shown.
#ifndef KELVRANE_SYSINFO_CORE_TYPES_H_
#define KELVRANE_SYSINFO_CORE_TYPES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/core_type.h"

namespace kelvrane {

// Which of Linux's hybrid performance-monitoring folders lists a processor:
// /sys/devices/cpu_core/cpus (performance) or /sys/devices/cpu_atom/cpus
// (efficiency).
enum class HybridPmu : signed char { kNone, kCore, kAtom };

// CPUID leaf 0x1A's core type (EAX bits 31..24) on hybrid x86 processors.
inline constexpr uint8_t kCpuidCoreTypeAtom = 0x20;
inline constexpr uint8_t kCpuidCoreTypeCore = 0x40;

// What is known about one logical processor; -1 (or none) where unknown.
struct ProcessorFacts {
  int number = -1;            // the system's processor number
  int core = -1;              // its physical core (shared by SMT siblings)
  int capacity = -1;          // Linux cpu_capacity (ARM): relative speed, up to 1024
  int64_t max_khz = -1;       // the highest frequency it may run at
  int efficiency_class = -1;  // Windows: higher is faster; all 0 on non-hybrid machines
  HybridPmu pmu = HybridPmu::kNone;
  uint8_t cpuid_core_type = 0;  // CPUID leaf 0x1A, 0 when not asked or not hybrid
};

// A processor or core counts as a performance one when its capacity or
// maximum frequency reaches this fraction of the machine's highest: well
// above the 20-30% by which efficiency and little cores fall short, well
// below the few percent between a processor's favoured cores and the rest.
inline constexpr double kPerformanceFraction = 0.8;

struct CoreTopology {
  ProcessorCoreTypes types;   // empty when all alike
  int performance_cores = 0;  // physical cores of each kind
  int efficiency_cores = 0;
  int unknown_cores = 0;

  bool Mixed() const { return types.Mixed(); }
  // "8 performance + 16 efficiency cores"; empty when all alike.
  std::string Description() const;
};

// Classifies by the first kind of fact that tells the processors apart, most
// direct first: Windows efficiency classes, Linux's hybrid folders, ARM
// capacities, CPUID core types, maximum frequencies. A kind of fact counts
// only when every processor has it (the hybrid folders and CPUID: any).
CoreTopology ClassifyCoreTypes(const std::vector<ProcessorFacts>& processors);

// Linux's processor list text ("0-7,16,18-19\n") as numbers; empty for text
// that is no such list.
std::vector<int> ParseProcessorList(std::string_view text);

// The facts the operating system gives about each of the machine's
// processors (one implementation per system).
std::vector<ProcessorFacts> ReadSystemProcessorFacts();

// On a hybrid x86 processor (CPUID leaf 7 EDX bit 15), fills in each
// processor's CPUID core type by running a thread on each in turn; elsewhere
// changes nothing.
void AddCpuidCoreTypes(std::vector<ProcessorFacts>* processors);

// This machine's topology: the system's facts, CPUID's where they tell the
// processors nothing apart. Read once, on the first call; thread-safe.
const CoreTopology& MachineCoreTopology();

}  // namespace kelvrane

#endif  // KELVRANE_SYSINFO_CORE_TYPES_H_
