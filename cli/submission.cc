/*
 * Chooses the handle name and gathers the system description for the command line.
 */
#include "cli/submission.h"

#include "common/processors.h"
#include "common/profile.h"
#include "sysinfo/cpu_info.h"
#include "sysinfo/os_name.h"

namespace kelvrane {

HandleChoice ChooseHandleName(const std::optional<CString>& given,
                              const std::string& profile_path) {
  // A given name wins even when it is empty, and the empty path makes FromProfile() false.
  if (given) return {*given, {}};
  // The path is kept whatever the read yields, so callers can report it together with
  // profile_status.
  HandleChoice choice{{}, profile_path};
  choice.name = ReadProfileString(profile_path, kProfileSection, kProfileHandleNameKey,
                                  kDefaultHandleName, &choice.profile_status);
  return choice;
}

SystemDescription DescribeSystem() {
  SystemDescription d;
  // The window's order: clock estimate, processor name, count, OS name.
  d.clock_estimate_mhz = MeasureCpuClockMHz();
  d.clock_estimate = FormatClockEstimate(d.clock_estimate_mhz);
  d.cpu_name = GetCpuName();
  d.processors = LogicalProcessorCount();
  d.os_name = GetOsName();
  d.virtual_machine = DetectVirtualMachine();
  return d;
}

}  // namespace kelvrane
