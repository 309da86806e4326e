#include "cli/options.h"

#include "common/decimal.h"
#include "common/utf.h"

namespace kelvrane {
namespace {

// Splits "--name=value" or takes the value from the next argument.
bool TakeValue(const std::vector<std::string>& args, size_t* i, const std::string& name,
               std::string* value, std::string* error) {
  const std::string& arg = args[*i];
  if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 && arg[name.size()] == '=') {
    *value = arg.substr(name.size() + 1);
    return true;
  }
  if (*i + 1 >= args.size()) {
    *error = name + " needs a value";
    return false;
  }
  *value = args[++*i];
  return true;
}

bool Matches(const std::string& arg, const std::string& name) {
  return arg == name || (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0);
}

}  // namespace

bool ParseCliOptions(const std::vector<std::string>& args, CliOptions* options, std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string value;
    if (arg == "--help" || arg == "-h") {
      options->help = true;
    } else if (arg == "--json") {
      options->json = true;
    } else if (Matches(arg, "--threads")) {
      if (!TakeValue(args, &i, "--threads", &value, error)) return false;
      options->threads_text = FromUtf8(value);
    } else if (arg == "--send") {
      options->send = true;
    } else if (arg == "--view") {
      options->view = true;
    } else if (arg == "--print-url") {
      options->print_url = true;
    } else if (Matches(arg, "--handle")) {
      if (!TakeValue(args, &i, "--handle", &value, error)) return false;
      options->handle = FromUtf8(value);
    } else if (Matches(arg, "--runs")) {
      if (!TakeValue(args, &i, "--runs", &value, error)) return false;
      int32_t runs = 0;
      if (!ParseDecimalInt32(FromUtf8(value), &runs) || runs < 1 || runs > kMaxRuns) {
        *error = "--runs takes a whole number from 1 to " + std::to_string(kMaxRuns) + ", not \"" + value + "\"";
        return false;
      }
      options->runs = runs;
    } else {
      *error = "unknown option \"" + arg + "\" (see --help)";
      return false;
    }
  }
  return true;
}

std::string CliUsage() {
  return "Usage: kelvrane-cli [--threads N] [--runs K] [--json] [--handle NAME]\n"
         "                    [--send | --print-url] [--view]\n"
         "\n"
         "Runs the Kelvrane processor benchmark: N worker threads each transform a\n"
         "65536-sample signal again and again for a little over 3 s; the score is\n"
         "the number of completed transforms scaled to 3000 ms.\n"
         "\n"
         "  --threads N  worker threads, 1 to 1024 and at most twice the number of\n"
         "               logical processors (default: the number of processors)\n"
         "  --runs K     repeat the run K times (1 to 1000) and report each score,\n"
         "               the median and the coefficient of variation\n"
         "  --json       print one JSON object on stdout instead of text\n"
         "  --handle NAME  the handle name results are published under, at most\n"
         "               32 characters, without \"&\", \"=\" or \"!\" (default: the\n"
         "               name the desktop program stored, else \"nameless\")\n"
         "  --send       after the run, open the result submission in the browser\n"
         "  --print-url  after the run, print the submission URL (as it would go to\n"
         "               the browser) instead of opening it\n"
         "  --view       open the result site's list of results; no run (with\n"
         "               --print-url, print its URL instead)\n"
         "  --help       show this text\n"
         "\n"
         "A run is flagged \"disturbed\" when a worker got less than 90% of the\n"
         "processor time it could have had: another program was running, and the\n"
         "score should not be trusted.\n"
         "\n"
         "Before a run the system is described: the processor's name as the\n"
         "processor reports it, the operating system, a one-second estimate of the\n"
         "processor's cycle-counter rate and the number of logical processors.\n"
         "\n"
         "Exit status: 0 on success (also when no browser could be started: the URL\n"
         "is then printed on stderr), 1 when a run failed, 2 on refused input.\n";
}

}  // namespace kelvrane
