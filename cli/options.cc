/*
 * Turns the command line's arguments into a CliOptions, or into a CliRefusal naming the option at
 * fault, and builds the help text. ParseCliOptions walks the arguments once from left to right,
 * with Matches recognising an option that has a value and TakeValue fetching that value and moving
 * the index past it. Conflicts between options are judged by CheckCombination after the loop, so
 * the order in which they were typed does not matter; a request for help or the version skips that
 * step. Failures go through Refuse, which fills in the refusal and gives the false that is handed
 * back to the caller.
 */
#include "cli/options.h"

#include <cstdio>

#include "bench/benchmark_run.h"
#include "bench/signal.h"
#include "cli/terminal_text.h"
#include "common/decimal.h"
#include "common/thread_count.h"
#include "common/utf.h"
#include "publish/result_url.h"

namespace kelvrane {
namespace {

// Returns false so that a caller can record the refusal and leave in one statement. The subject is
// escaped here, so callers pass it raw; the status is stored as it comes, so a caller that quotes
// typed text in the message must pass that text through TerminalSafe itself.
bool Refuse(CliRefusal* refusal, const std::string& subject, Status status) {
  *refusal = {TerminalSafe(subject), std::move(status)};
  return false;
}

// Splits "--name=value" or takes the value from the next argument. A next
// argument that is itself an option is not taken: "--handle --json" is far
// more likely a forgotten name than a name chosen to look like an option.
bool TakeValue(const std::vector<std::string>& args, size_t* i, const std::string& name,
               std::string* value, CliRefusal* refusal) {
  const std::string& arg = args[*i];
  // The size test comes first so that arg[name.size()] is a real character. For "--runs=5" the
  // name is 6 long, index 6 holds "=", and the value is the rest, "5". "--handle=" gives an empty
  // value, which counts as given.
  if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
      arg[name.size()] == '=') {
    *value = arg.substr(name.size() + 1);
    return true;
  }
  // With no "=" the value has to be the next argument, and an option typed last has none.
  if (*i + 1 >= args.size()) return Refuse(refusal, name, UsageError("needs a value"));
  const std::string& next = args[*i + 1];
  // Just two dashes with something after them count as an option. "-5" and a bare "--" are taken
  // as values, so "--runs -5" gets as far as the number checks and is refused there with a better
  // reason.
  if (next.size() > 2 && next.compare(0, 2, "--") == 0) {
    // For "--handle --json" the message suggests "--handle=--json", a form the branch above
    // accepts without looking at what the value starts with.
    return Refuse(
        refusal, name,
        UsageError("needs a value, not the option \"" + TerminalSafe(next) + "\" (write " + name +
                   "=" + TerminalSafe(next) + " if that is really the value)"));
  }
  *value = args[++*i];
  // The index now stands on the value, so the caller's own ++i goes on to the argument after it.
  // Without this step the value would be read again as an option.
  return true;
}

// True for the bare name or the name followed by "=". "--runs" and "--runs=3" match, while
// "--runsx" does not and ends up as an unknown option. TakeValue relies on this having been
// checked first.
bool Matches(const std::string& arg, const std::string& name) {
  return arg == name ||
         (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0);
}

// Options that make no sense together, or that the chosen mode would drop
// without a word, are refused by name so nobody trusts an effect that never
// happened.
bool CheckCombination(const CliOptions& o, CliRefusal* refusal) {
  if (o.send && o.print_url) {
    return Refuse(
        refusal, "--print-url",
        UsageError(
            "cannot be combined with --send (one opens the submission, the other prints it)"));
  }
  // Of several conflicting options the first in this chain is named, whatever the typing order:
  // "--view --send --per-processor" is refused for "--send".
  if (o.per_processor) {
    // A diagnostic of this machine's processors: its scores are no result.
    const char* refused = o.send        ? "--send"
                          : o.print_url ? "--print-url"
                          : o.view      ? "--view"
                                        : nullptr;
    if (refused != nullptr) {
      return Refuse(
          refusal, refused,
          UsageError(
              "cannot be combined with --per-processor, a diagnostic whose scores are never sent"));
    }
    // These test whether the option was given, not its value, so "--runs 1" is refused here
    // although one run is also the default.
    const char* ignored = o.threads_text ? "--threads" : o.runs ? "--runs" : nullptr;
    if (ignored != nullptr) {
      return Refuse(
          refusal, ignored,
          UsageError(
              "has no effect with --per-processor, which runs one worker on each processor once"));
    }
  }
  // From here on --view is set, and --per-processor cannot be, since the block above refuses the
  // two together.
  if (!o.view) return true;
  if (o.send) {
    return Refuse(
        refusal, "--send",
        UsageError(
            "cannot be combined with --view, which runs nothing: there is no score to send"));
  }
  const char* ignored = o.threads_text ? "--threads"
                        : o.runs       ? "--runs"
                        : o.handle     ? "--handle"
                                       : nullptr;
  if (ignored != nullptr) {
    return Refuse(refusal, ignored, UsageError("has no effect with --view, which runs nothing"));
  }
  // With --print-url there is output for --json to shape, so "--view --print-url --json" passes.
  if (o.json && !o.print_url) {
    return Refuse(
        refusal, "--json",
        UsageError("has no effect with --view alone, which prints nothing (add --print-url)"));
  }
  return true;
}

}  // namespace

// Writes just the fields whose options appear, so the caller should pass a freshly made CliOptions
// to get the defaults. When an option with a value is repeated, the last one wins: "--runs 2
// --runs 5" leaves 5.
bool ParseCliOptions(const std::vector<std::string>& args, CliOptions* options,
                     CliRefusal* refusal) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string value;
    if (arg == "--help" || arg == "-h") {
      options->help = true;
    } else if (arg == "--version") {
      options->version = true;
    } else if (arg == "--json") {
      options->json = true;
    } else if (Matches(arg, "--threads")) {
      if (!TakeValue(args, &i, "--threads", &value, refusal)) return false;
      // Kept as text: "--threads abc" passes here, and no number is read from it in this function.
      options->threads_text = FromUtf8(value);
    } else if (arg == "--send") {
      options->send = true;
    } else if (arg == "--view") {
      options->view = true;
    } else if (arg == "--per-processor") {
      options->per_processor = true;
    } else if (arg == "--print-url") {
      options->print_url = true;
    } else if (Matches(arg, "--handle")) {
      if (!TakeValue(args, &i, "--handle", &value, refusal)) return false;
      // The name is stored without checking its length or characters, so an unsuitable one is not
      // refused at this point.
      options->handle = FromUtf8(value);
    } else if (Matches(arg, "--runs")) {
      if (!TakeValue(args, &i, "--runs", &value, refusal)) return false;
      int32_t runs = 0;
      // Parsing and range are tested apart to give different reasons: "abc" is reported as not an
      // integer, 0 or 1001 as outside 1 to 1000. The typed value is escaped because the message
      // repeats it.
      if (!ParseDecimalInt32(FromUtf8(value), &runs)) {
        return Refuse(refusal, "--runs", Status::NotInteger(TerminalSafe(value)));
      }
      if (runs < 1 || runs > kMaxRuns)
        return Refuse(refusal, "--runs", Status::OutOfRange(1, kMaxRuns));
      options->runs = runs;
    } else {
      // Also reached by plain words, by an empty argument and by a flag given a value, such as
      // "--json=1", since flags are compared whole.
      return Refuse(refusal, arg, UsageError("unknown option; see --help"));
    }
  }
  // Asking for help or the version is never refused for what comes with it.
  if (options->help || options->version) return true;
  return CheckCombination(*options, refusal);
}

std::string CliUsage() {
  // The figures come from the constants the program uses, so the text cannot
  // drift from what it checks.
  char text[8192];
  // The arguments after the format must keep the order and type of its placeholders: an int for
  // each %d and a double for each %.0f, which is why kRunMs is divided by 1000.0 and not 1000. A
  // literal percent sign is written %%. Text beyond 8191 characters would be cut off without an
  // error, so the buffer has to grow with the help.
  std::snprintf(text, sizeof text,
                "Usage: kelvrane-cli [--threads N] [--runs K] [--json] [--handle NAME]\n"
                "                    [--send | --print-url]\n"
                "       kelvrane-cli --per-processor [--json]\n"
                "       kelvrane-cli --view [--print-url [--json]]\n"
                "       kelvrane-cli --help | --version\n"
                "\n"
                "Runs the Kelvrane processor benchmark: N worker threads each transform a\n"
                "%d-sample signal again and again for a little over %.0f s; the score is\n"
                "the number of completed transforms scaled to %d ms.\n"
                "\n"
                "  --threads N  worker threads, %d to %d and at most twice the number of\n"
                "               logical processors (default: the number of processors)\n"
                "  --runs K     repeat the run K times (1 to %d), print each as it ends,\n"
                "               then the median and the coefficient of variation\n"
                "  --json       print one JSON object on stdout instead of text\n"
                "  --handle NAME  the handle name results are published under, at most\n"
                "               %d characters, without \"&\", \"=\" or \"!\" (default: the\n"
                "               name the desktop program stored, else \"nameless\"); it is\n"
                "               checked only when a result is submitted\n"
                "  --send       after the run, open the result submission in the browser\n"
                "  --print-url  after the run, print the submission URL (as it would go to\n"
                "               the browser) instead of opening it\n"
                "  --per-processor  a diagnostic: one worker pinned to each logical\n"
                "               processor in turn, each for one usual run, then a table of\n"
                "               the processors' scores and the spread between the fastest\n"
                "               and the slowest; it takes the number of processors times\n"
                "               a run (about %.0f s each). Nothing from it is sent.\n"
                "  --view       open the result site's list of results; no run (with\n"
                "               --print-url, print its URL instead)\n"
                "  --version    print the version, the workload revision and the\n"
                "               transform kernel this processor runs\n"
                "  --help       show this text\n"
                "\n"
                "A run is flagged \"disturbed\" when a worker got less than %.0f%% of the\n"
                "processor time it could have had (another program was running), or when\n"
                "its pace varied from second to second by %.0f%% or more (the spread: the\n"
                "median absolute deviation of its %d ms epochs' rates, first and last left\n"
                "out). Such a score should not be trusted; --runs leaves it out of the\n"
                "median. A score from a kernel narrowed by KELVRANE_KERNEL is not sent.\n"
                "On a machine that mixes performance and efficiency cores, a run is also\n"
                "flagged when its workers mixed them in a way that changes the score (a\n"
                "1-thread run that moved between the two kinds, or fewer threads than\n"
                "performance cores with some on efficiency cores).\n"
                "\n"
                "Before a run the system is described: the processor's name as the\n"
                "processor reports it, the operating system, a one-second estimate of the\n"
                "processor's cycle-counter rate and the number of logical processors\n"
                "(on a machine that mixes kinds of cores, how many of each).\n"
                "Control characters in any of these are shown escaped (\\xNN, \\u00NN).\n"
                "\n"
                "Ctrl-C (SIGINT) or SIGTERM stops the run in progress; the runs already\n"
                "completed (with --per-processor, the processors already measured) are\n"
                "printed.\n"
                "\n"
                "Exit status: 0 on success (also when no browser could be started: the URL\n"
                "is then printed on stderr), 1 when a run failed or the output could not be\n"
                "written, 2 on refused input (the reason on stderr and, with --json, as\n"
                "{\"error\", \"option\", ...} on stdout), 128 + the signal's number when\n"
                "stopped (130 for SIGINT, 143 for SIGTERM).\n",
                kSignalSamples, CBenchmarkRun::kRunMs / 1000.0, CBenchmarkRun::kRunMs, kMinThreads,
                kMaxThreads, kMaxRuns, kMaxHandleNameChars, CBenchmarkRun::kRunMs / 1000.0,
                CBenchmarkRun::kMinCpuShare * 100.0, kMaxSpreadPercent, CBenchmarkRun::kEpochMs);
  return text;
}

}  // namespace kelvrane
