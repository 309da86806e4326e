#include <windows.h>

#include "common/processors_current.h"

namespace kelvrane {
namespace {

constexpr int kGroupSize = 64;

// Every processor of every group the process may use, read during static
// initialisation. A process that spans several groups (Windows 11 gives each
// process all of them) lists each group's active processors.
void AddGroup(WORD group, KAFFINITY mask, std::vector<int>* numbers) {
  for (int bit = 0; bit < kGroupSize; ++bit) {
    if ((mask >> bit) & 1) numbers->push_back(group * kGroupSize + bit);
  }
}

// Every processor of every group the process may use, read during static
// initialisation. A process in one group (and any process where the system
// has no group query) has its affinity mask; one that spans several groups
// (Windows 11 gives each process all of them) may use each group's active
// processors.
const std::vector<int> g_startup_processors = [] {
  std::vector<int> numbers;
  USHORT groups[64] = {};
  USHORT count = 64;
  if (GetProcessGroupAffinity(GetCurrentProcess(), &count, groups) && count > 1) {
    for (USHORT i = 0; i < count; ++i) {
      const DWORD active = GetActiveProcessorCount(groups[i]);
      AddGroup(groups[i], active >= kGroupSize ? ~KAFFINITY{0} : (KAFFINITY{1} << active) - 1,
               &numbers);
    }
    return numbers;
  }
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
    AddGroup(count == 1 ? groups[0] : 0, process, &numbers);
  }
  return numbers;
}();

}  // namespace

int CurrentProcessorNumber() {
  PROCESSOR_NUMBER number{};
  GetCurrentProcessorNumberEx(&number);
  return number.Group * kGroupSize + number.Number;
}

std::vector<int> ProcessProcessorNumbers() { return g_startup_processors; }

bool BindCurrentThreadToProcessor(int processor) {
  if (processor < 0) return false;
  GROUP_AFFINITY affinity{};
  affinity.Group = static_cast<WORD>(processor / kGroupSize);
  affinity.Mask = KAFFINITY{1} << (processor % kGroupSize);
  return SetThreadGroupAffinity(GetCurrentThread(), &affinity, nullptr) != 0;
}

}  // namespace kelvrane
