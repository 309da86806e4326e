// The processor's name as the operating system tells it, for processors
// without CPUID (ARM, for one). One implementation per system, chosen by the
// build.
#ifndef KELVRANE_SYSINFO_CPU_NAME_PLATFORM_H_
#define KELVRANE_SYSINFO_CPU_NAME_PLATFORM_H_

#include <string>
#include <string_view>

namespace kelvrane {

// The system's name for the processor the program runs on (8-bit text), or
// the empty text when the system tells none.
std::string ReadPlatformCpuName();

// The name from the text of Linux's /proc/cpuinfo: the first processor's
// model line ("model name", "Processor", "cpu model", "cpu", "uarch"), else
// the vendor and part that ARM processors report as "CPU implementer" and
// "CPU part" (a known part by its name, else by its number), else empty.
std::string CpuNameFromCpuinfo(std::string_view text);

}  // namespace kelvrane

#endif  // KELVRANE_SYSINFO_CPU_NAME_PLATFORM_H_
