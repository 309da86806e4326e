// Linux: the processor's name from /proc/cpuinfo.
#include <string>

#include "common/file_read.h"
#include "sysinfo/cpu_name_platform.h"

namespace kelvrane {

// The first processor's block comes first; it is far shorter than this.
constexpr size_t kCpuinfoMaxBytes = 64 * 1024;

std::string ReadPlatformCpuName() {
  std::string text;
  if (ReadFileHead("/proc/cpuinfo", kCpuinfoMaxBytes, &text) != FileReadStatus::kRead) return {};
  return CpuNameFromCpuinfo(text);
}

}  // namespace kelvrane
