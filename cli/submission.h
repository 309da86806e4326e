// What the command line needs to submit a result as the window does: the
// handle name's default and its refusals, and the system description shown
// before a run.
#ifndef KELVRANE_CLI_SUBMISSION_H_
#define KELVRANE_CLI_SUBMISSION_H_

#include <optional>
#include <string>

#include "common/cstring.h"

namespace kelvrane {

// The handle name given on the command line, else the one the desktop
// program stored in the profile at `profile_path`, else "nameless".
CString ChooseHandleName(const std::optional<CString>& given, const std::string& profile_path);

// The message that refuses `handle_name` for a submission, or the empty text:
// more than 32 units (the window's length message), then "&", "=" or "!".
CString HandleNameRefusal(const CString& handle_name);

// The machine as the window shows it before any run.
struct SystemDescription {
  CString cpu_name;
  CString os_name;
  double clock_estimate_mhz = 0.0;
  CString clock_estimate;  // "%.3lfGHz"
  int processors = 0;
};

// Measures it: one second of sleep for the clock estimate, which leaves the
// calling thread bound to the first processor (the processor count is the
// set read at start-up, so it is unaffected).
SystemDescription DescribeSystem();

}  // namespace kelvrane

#endif  // KELVRANE_CLI_SUBMISSION_H_
