// Command-line options of kelvrane-cli.
#ifndef KELVRANE_CLI_OPTIONS_H_
#define KELVRANE_CLI_OPTIONS_H_

#include <optional>
#include <string>
#include <vector>

#include "common/cstring.h"
#include "common/status.h"

namespace kelvrane {

struct CliOptions {
  std::optional<CString> threads_text;  // as typed; checked against the processor count later
  std::optional<int> runs;              // --runs; one run when absent
  bool json = false;
  bool help = false;
  bool version = false;
  std::optional<CString> handle;  // --handle; else the profile's
  bool send = false;              // open the submission URL after the run
  bool view = false;              // open the viewing URL; no run
  bool print_url = false;         // print the URL instead of opening it
  bool per_processor = false;     // one pinned worker on each processor in turn; nothing sent

  int RunCount() const { return runs.value_or(1); }
};

constexpr int kMaxRuns = 1000;

// The command line's own refusals (Status::Refused reasons): an option
// unknown, missing a value or in conflict; a profile file that could not be
// read cleanly (the message says why).
inline constexpr char kUsageReason[] = "usage";
inline constexpr char kProfileNotCleanReason[] = "profile_not_clean";

inline Status UsageError(std::string message) {
  return Status::Refused(kUsageReason, std::move(message));
}

// Why the command line was refused: what the refusal concerns (an option's
// name such as "--threads", shown before the reason; empty for none) and the
// reason.
struct CliRefusal {
  std::string subject;
  Status status;
};

// Parses argv[1..]. Unknown options, missing values, a bad --runs and
// options that conflict or would be ignored are refused: false, with
// *refusal set (the subject safe to print); the options are then unspecified.
bool ParseCliOptions(const std::vector<std::string>& args, CliOptions* options,
                     CliRefusal* refusal);

// The text of --help.
std::string CliUsage();

}  // namespace kelvrane

#endif  // KELVRANE_CLI_OPTIONS_H_
