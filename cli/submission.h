// What the command line needs to submit a result as the window does: the
// handle name's default and its refusals, and the system description shown
// before a run.
#ifndef KELVRANE_CLI_SUBMISSION_H_
#define KELVRANE_CLI_SUBMISSION_H_

#include <optional>
#include <string>

#include "common/cstring.h"
#include "common/profile.h"
#include "sysinfo/virtual_machine.h"

namespace kelvrane {

// The handle name and where it came from.
struct HandleChoice {
  CString name;
  // The profile file it was read from (or would have been: the default
  // stands in for a missing file); empty when given on the command line.
  std::string profile_path;
  // How reading the profile went: a name from a file that was not read
  // cleanly (another encoding, say) is no name the user chose.
  ProfileStatus profile_status = ProfileStatus::kOk;
  bool FromProfile() const { return !profile_path.empty(); }
};

// The handle name given on the command line, else the one the desktop
// program stored in the profile at `profile_path`, else "nameless".
HandleChoice ChooseHandleName(const std::optional<CString>& given, const std::string& profile_path);

// The machine as the window shows it before any run.
struct SystemDescription {
  CString cpu_name;
  CString os_name;
  double clock_estimate_mhz = 0.0;
  CString clock_estimate;  // "%.3lfGHz"
  int processors = 0;
  VirtualMachine virtual_machine;
};

// Measures it: one second of sleep for the clock estimate, which leaves the
// calling thread bound to the first processor (the processor count is the
// set read at start-up, so it is unaffected).
SystemDescription DescribeSystem();

}  // namespace kelvrane

#endif  // KELVRANE_CLI_SUBMISSION_H_
