// CPUID's hybrid flag and core types, read on each processor in turn: leaf
// 0x1A describes the processor that executes it.
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "common/processors.h"
#include "common/processors_current.h"
#include "sysinfo/core_types.h"

namespace kelvrane {
namespace {

#if defined(__x86_64__) || defined(__i386__)
constexpr unsigned kHybridLeaf = 0x1A;

bool IsHybridProcessor() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  // GCC's cpuid.h answers unsigned, Clang's int.
  if (static_cast<unsigned>(__get_cpuid_max(0, nullptr)) < kHybridLeaf) return false;
  __cpuid_count(7, 0, a, b, c, d);
  return ((d >> 15) & 1) != 0;
}

// On its own thread, so that no caller's binding changes.
unsigned int SurveyProcessors(void* raw) {
  for (ProcessorFacts& p : *static_cast<std::vector<ProcessorFacts>*>(raw)) {
    if (!BindCurrentThreadToProcessor(p.number) || CurrentProcessorNumber() != p.number) continue;
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid_count(kHybridLeaf, 0, a, b, c, d);
    p.cpuid_core_type = static_cast<uint8_t>(a >> 24);
  }
  return 0;
}
#endif

}  // namespace

void AddCpuidCoreTypes(std::vector<ProcessorFacts>* processors) {
#if defined(__x86_64__) || defined(__i386__)
  if (processors->empty() || !IsHybridProcessor()) return;
  ThreadHandle thread = 0;
  if (StartThreadOnProcessProcessors(&SurveyProcessors, processors, &thread) != 0) return;
  JoinThread(thread);
#else
  (void)processors;
#endif
}

}  // namespace kelvrane
