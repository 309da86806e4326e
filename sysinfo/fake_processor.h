// A processor made of a table, for tests of anything that identifies the
// processor or estimates its clock (the window's tests included): no CPUID,
// no counter, no sleep and no binding reach the real machine.
#ifndef KELVRANE_SYSINFO_FAKE_PROCESSOR_H_
#define KELVRANE_SYSINFO_FAKE_PROCESSOR_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sysinfo/cpu_info.h"

namespace kelvrane {

struct CpuidResult {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// A register holding up to four bytes of text, the first in the lowest byte:
// how CPUID hands out vendor and brand names.
inline uint32_t TextRegister(std::string_view bytes) {
  uint32_t value = 0;
  for (size_t i = 0; i < bytes.size() && i < 4; ++i) {
    value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  }
  return value;
}

class FakeProcessor : public ProcessorAccess {
 public:
  // CPUID answers by leaf; a leaf missing from the table answers zeros.
  std::map<uint32_t, CpuidResult> leaves;
  // How many availability tests answer 1 before the rest answer 0; negative
  // means always available, 0 means a processor without CPUID.
  int available_tests = -1;
  // Successive counter readings; once used up the last one repeats (0 when
  // empty).
  std::vector<uint64_t> counter_readings;
  // The operating system's name for the processor (none when empty).
  std::string platform_name;

  // What the logic did, for the tests to look at.
  int bind_calls = 0;
  std::vector<int> sleeps_ms;
  std::vector<uint32_t> queried_leaves;

  int IsCpuidAvailable() override {
    if (available_tests < 0) return 1;
    if (available_tests == 0) return 0;
    --available_tests;
    return 1;
  }
  void ExecuteCpuid(uint32_t leaf, uint32_t* eax, uint32_t* ebx, uint32_t* ecx,
                    uint32_t* edx) override {
    queried_leaves.push_back(leaf);
    const auto it = leaves.find(leaf);
    const CpuidResult r = it == leaves.end() ? CpuidResult{} : it->second;
    *eax = r.eax;
    *ebx = r.ebx;
    *ecx = r.ecx;
    *edx = r.edx;
  }
  uint64_t ReadCounter() override {
    if (counter_readings.empty()) return 0;
    const uint64_t value =
        counter_readings[next_reading_ < counter_readings.size() ? next_reading_
                                                                 : counter_readings.size() - 1];
    ++next_reading_;
    return value;
  }
  void BindToOneProcessor() override { ++bind_calls; }
  void SleepMs(int ms) override { sleeps_ms.push_back(ms); }
  std::string PlatformCpuName() override { return platform_name; }

 private:
  size_t next_reading_ = 0;
};

}  // namespace kelvrane

#endif  // KELVRANE_SYSINFO_FAKE_PROCESSOR_H_
