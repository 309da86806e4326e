// Windows: every processor it runs on here names itself through CPUID, so
// the system is not asked.
#include <string>

#include "sysinfo/cpu_name_platform.h"

namespace kelvrane {

std::string ReadPlatformCpuName() { return {}; }

}  // namespace kelvrane
