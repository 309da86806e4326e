// Windows: each processor's efficiency class and core from
// GetLogicalProcessorInformationEx.
#include <windows.h>

#include <memory>

#include "sysinfo/core_types.h"

namespace kelvrane {
namespace {

// Turns a group and a bit into one system-wide number: bit 3 of group 1 becomes 1 * 64 + 3 = 67.
constexpr int kGroupSize = 64;

// Older MinGW headers know the field only as the first reserved byte after
// Flags; Windows 10 and later put EfficiencyClass there.
BYTE EfficiencyClassOf(const PROCESSOR_RELATIONSHIP& core) {
  return reinterpret_cast<const BYTE*>(&core.Flags)[1];
}

}  // namespace

std::vector<ProcessorFacts> ReadSystemProcessorFacts() {
  std::vector<ProcessorFacts> processors;
  DWORD bytes = 0;
  // Called without a buffer, this only stores the needed size in bytes.
  GetLogicalProcessorInformationEx(RelationProcessorCore, nullptr, &bytes);
  if (bytes == 0) return processors;
  auto buffer = std::make_unique<unsigned char[]>(bytes);
  auto* first = reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.get());
  if (!GetLogicalProcessorInformationEx(RelationProcessorCore, first, &bytes)) return processors;
  int core = 0;
  for (DWORD at = 0; at < bytes;) {
    // Records differ in length, so they are reached by byte offset and not by array index.
    const auto* entry =
        reinterpret_cast<const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.get() + at);
    // A zero Size would leave the offset unchanged and the loop endless.
    if (entry->Size == 0) break;
    if (entry->Relationship == RelationProcessorCore) {
      const PROCESSOR_RELATIONSHIP& relation = entry->Processor;
      for (WORD g = 0; g < relation.GroupCount; ++g) {
        const GROUP_AFFINITY& mask = relation.GroupMask[g];
        for (int bit = 0; bit < kGroupSize; ++bit) {
          // Each set bit is one logical processor. Those of the same record share its core number
          // and efficiency class.
          if (((mask.Mask >> bit) & 1) == 0) continue;
          ProcessorFacts p;
          p.number = mask.Group * kGroupSize + bit;
          p.core = core;
          p.efficiency_class = EfficiencyClassOf(relation);
          processors.push_back(p);
        }
      }
      // Counted once per core record, so cores are numbered 0, 1, 2 in the order the system lists
      // them.
      ++core;
    }
    at += entry->Size;
  }
  return processors;
}

}  // namespace kelvrane
