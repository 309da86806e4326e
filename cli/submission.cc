#include "cli/submission.h"

#include "common/messages.h"
#include "common/processors.h"
#include "common/profile.h"
#include "publish/result_url.h"
#include "sysinfo/cpu_info.h"
#include "sysinfo/os_name.h"

namespace kelvrane {

CString ChooseHandleName(const std::optional<CString>& given, const std::string& profile_path) {
  if (given) return *given;
  return ReadProfileString(profile_path, kProfileSection, kProfileHandleNameKey, kDefaultHandleName);
}

CString HandleNameRefusal(const CString& handle_name) {
  if (handle_name.size() > static_cast<size_t>(kMaxHandleNameChars)) {
    return FormatMessageText(kMsgMaxChars, {DecimalText(kMaxHandleNameChars)});
  }
  CString rewritten;
  if (!ApplyHandleNamePass(handle_name, &rewritten)) return kMsgHandleNameChars;
  return {};
}

SystemDescription DescribeSystem() {
  SystemDescription d;
  // The window's order: clock estimate, processor name, count, OS name.
  d.clock_estimate_mhz = MeasureCpuClockMHz();
  d.clock_estimate = FormatClockEstimate(d.clock_estimate_mhz);
  d.cpu_name = GetCpuName();
  d.processors = LogicalProcessorCount();
  d.os_name = GetOsName();
  return d;
}

}  // namespace kelvrane
