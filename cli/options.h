// Command-line options of kelvrane-cli.
#ifndef KELVRANE_CLI_OPTIONS_H_
#define KELVRANE_CLI_OPTIONS_H_

#include <optional>
#include <string>
#include <vector>

#include "common/cstring.h"

namespace kelvrane {

struct CliOptions {
  std::optional<CString> threads_text;  // as typed; checked against the processor count later
  int runs = 1;
  bool json = false;
  bool help = false;
  std::optional<CString> handle;  // --handle; else the profile's
  bool send = false;              // open the submission URL after the run
  bool view = false;              // open the viewing URL; no run
  bool print_url = false;         // print the URL instead of opening it
};

constexpr int kMaxRuns = 1000;

// Parses argv[1..]. On a bad option returns false with a one-line message
// (UTF-8) in *error; the options are then unspecified.
bool ParseCliOptions(const std::vector<std::string>& args, CliOptions* options, std::string* error);

// The text of --help.
std::string CliUsage();

}  // namespace kelvrane

#endif  // KELVRANE_CLI_OPTIONS_H_
