// Linux: each processor's facts from /sys.
#include <string>

#include "common/file_read.h"
#include "sysinfo/core_types.h"

namespace kelvrane {
namespace {

// Every file read here holds one number or a short processor list, so a small cap is enough.
constexpr size_t kSysFileMaxBytes = 4096;

// An unreadable file and an empty one both give the empty text, so callers need no separate error
// path.
std::string ReadSysText(const std::string& path) {
  std::string text;
  if (ReadFileHead(path, kSysFileMaxBytes, &text) != FileReadStatus::kRead) return {};
  return text;
}

// A file holding one non-negative number, else -1.
int64_t ReadSysNumber(const std::string& path) {
  const std::string text = ReadSysText(path);
  int64_t value = 0;
  size_t at = 0;
  // The bound is tested before each digit, so value stays under 10 * 2^40, far from overflowing
  // int64_t. The scan ends at the first non-digit: "1024\n" gives 1024.
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && value < (int64_t{1} << 40)) {
    value = value * 10 + (text[at++] - '0');
  }
  // The count of digits, not the value, decides: "0" gives 0, while text without a leading digit
  // gives -1.
  return at > 0 ? value : -1;
}

// Changes only entries already in the vector; a listed number without an entry is skipped.
void MarkPmu(const char* path, HybridPmu pmu, std::vector<ProcessorFacts>* processors) {
  for (int number : ParseProcessorList(ReadSysText(path))) {
    for (ProcessorFacts& p : *processors) {
      if (p.number == number) p.pmu = pmu;
    }
  }
}

}  // namespace

std::vector<ProcessorFacts> ReadSystemProcessorFacts() {
  std::vector<ProcessorFacts> processors;
  for (int number : ParseProcessorList(ReadSysText("/sys/devices/system/cpu/online"))) {
    const std::string dir = "/sys/devices/system/cpu/cpu" + std::to_string(number) + "/";
    ProcessorFacts p;
    p.number = number;
    // The lowest processor of the core names the core.
    const std::vector<int> siblings =
        ParseProcessorList(ReadSysText(dir + "topology/thread_siblings_list"));
    // With no siblings read, core keeps the default that ProcessorFacts gives it.
    if (!siblings.empty()) p.core = siblings.front();
    p.capacity = static_cast<int>(ReadSysNumber(dir + "cpu_capacity"));
    p.max_khz = ReadSysNumber(dir + "cpufreq/cpuinfo_max_freq");
    processors.push_back(p);
  }
  // Must follow the loop, since MarkPmu adds no entries.
  MarkPmu("/sys/devices/cpu_core/cpus", HybridPmu::kCore, &processors);
  MarkPmu("/sys/devices/cpu_atom/cpus", HybridPmu::kAtom, &processors);
  return processors;
}

}  // namespace kelvrane
