// The kind of core a logical processor belongs to on a machine that mixes
// fast and efficient cores (performance and efficiency cores on x86, big and
// little cores on ARM). Shared by the machine's description (sysinfo/) and
// the run, which judges whether its workers mixed kinds.
#ifndef KELVRANE_COMMON_CORE_TYPE_H_
#define KELVRANE_COMMON_CORE_TYPE_H_

#include <cstddef>
#include <vector>

namespace kelvrane {

enum class CoreType : signed char { kUnknown, kPerformance, kEfficiency };

// "performance", "efficiency" or "unknown": the words the JSON output uses.
inline const char* CoreTypeName(CoreType type) {
  switch (type) {
    case CoreType::kPerformance:
      return "performance";
    case CoreType::kEfficiency:
      return "efficiency";
    case CoreType::kUnknown:
      break;
  }
  return "unknown";
}

// The core type of each logical processor, indexed by the system's processor
// number. Empty on a machine whose processors are all alike (or when the
// system tells nothing): nothing about core types applies there.
struct ProcessorCoreTypes {
  std::vector<CoreType> by_processor;
  // Physical performance cores (an SMT core's two processors count once).
  int performance_cores = 0;

  bool Mixed() const { return !by_processor.empty(); }
  CoreType Of(int processor) const {
    if (processor < 0 || static_cast<size_t>(processor) >= by_processor.size())
      return CoreType::kUnknown;
    return by_processor[static_cast<size_t>(processor)];
  }
};

}  // namespace kelvrane

#endif  // KELVRANE_COMMON_CORE_TYPE_H_
