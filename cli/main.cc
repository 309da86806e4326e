// kelvrane-cli: runs the benchmark without a window and prints the score.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/benchmark_run.h"
#include "bench/kernel_path.h"
#include "bench/pinned_launcher.h"
#include "bench/run_statistics.h"
#include "cli/console.h"
#include "cli/json.h"
#include "cli/options.h"
#include "cli/per_processor.h"
#include "cli/signals.h"
#include "cli/submission.h"
#include "cli/terminal_text.h"
#include "common/decimal.h"
#include "common/messages.h"
#include "common/processors.h"
#include "common/processors_current.h"
#include "common/profile.h"
#include "common/thread_count.h"
#include "common/utf.h"
#include "common/version.h"
#include "publish/result_url.h"
#include "publish/url_opener.h"
#include "sysinfo/core_types.h"

namespace kelvrane {
namespace {

// 2 says that the input or the settings were refused, 1 that a run or the output failed. A run
// stopped by a signal ends with that signal's own status instead.
constexpr int kExitRefused = 2;
constexpr int kExitFailed = 1;

// Holds its own copy of the report, since one CBenchmarkRun object serves several runs and its
// LastReport() speaks only of the latest.
struct CompletedRun {
  int32_t score;
  CString clock;
  RunReport report;
};

// Text from outside the program, ready for the terminal.
std::string Shown(const CString& text) { return TerminalSafe(ToUtf8(text)); }

// Seconds of a run's elapsed time, capped at the run's length, for the progress line.
double ShownSeconds(int64_t elapsed_ms) {
  return static_cast<double>(std::min<int64_t>(elapsed_ms, CBenchmarkRun::kRunMs)) / 1000.0;
}

void PrintProgress(int run, int runs, int64_t elapsed_ms) {
  if (runs > 1) {
    PrintErr("\rrun %d/%d: %.1f s of %.1f s ", run, runs, ShownSeconds(elapsed_ms),
             CBenchmarkRun::kRunMs / 1000.0);
  } else {
    PrintErr("\rrunning: %.1f s of %.1f s ", ShownSeconds(elapsed_ms),
             CBenchmarkRun::kRunMs / 1000.0);
  }
  // The line has no newline, so it is flushed to appear at once. The carriage return at its start
  // lets the next call draw over it.
  std::fflush(stderr);
}

// Overwrites the progress line with 40 blanks and returns to the start of the line, so that what
// is printed next doesn't mix with its remains.
void EndProgressLine() { PrintErr("\r%40s\r", ""); }

// "kelvrane-cli: --threads: at most 4 on this machine (...) (<the window's
// words>)" on stderr and, for --json readers, the same as an object on stdout.
int Refuse(const CliRefusal& refusal, bool json, const std::string& profile_path = {}) {
  // Empty when the window has no words for this status; the parentheses and the "message" key are
  // then left out.
  const CString window_words = UserMessage(refusal.status);
  std::string line = "kelvrane-cli: ";
  if (!refusal.subject.empty()) line += refusal.subject + ": ";
  line += refusal.status.message();
  if (!window_words.empty()) line += " (" + ToUtf8(window_words) + ")";
  PrintErr("%s\n", line.c_str());
  if (json) {
    JsonWriter out;
    out.BeginObject();
    out.Key("error").String(refusal.status.message());
    // A stored handle name stands for the option that would replace it.
    out.Key("option").String(profile_path.empty() ? refusal.subject : "--handle");
    out.Key("code").String(refusal.status.CodeName());
    if (!window_words.empty()) out.Key("message").String(ToUtf8(window_words));
    if (!profile_path.empty()) out.Key("profile").String(profile_path);
    out.EndObject();
    PrintOut("%s\n", out.Text().c_str());
  }
  return kExitRefused;
}

// Every exit after output goes through here: a result that could not be
// written (a full disk, a closed pipe) must not look like success.
int Finish(int status) {
  // The flush brings out a failure that buffered text was still hiding, and ferror one from an
  // earlier write.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    // errno can be 0 here, when the error was recorded by an earlier call; a general I/O error
    // then stands in for it.
    PrintErr("kelvrane-cli: could not write the output: %s\n", std::strerror(errno ? errno : EIO));
    // A status that already tells of a failure or a signal is kept; only a success is turned into
    // a failure.
    return status == 0 ? kExitFailed : status;
  }
  return status;
}

// The top level repeats the median run's keys but "processors", which there
// is the machine's processor count: each run in "runs" has its workers'.
enum class WorkerProcessors { kOmit, kWrite };

// Writes members into an object the caller has opened, which is why it serves both the top level
// and the entries of "runs". "workers", "cpu_share" and "processors" go by the same worker index,
// so they must be written in the same order.
void WriteRunJson(JsonWriter& json, const CompletedRun& run, WorkerProcessors worker_processors) {
  json.Key("score").Int(run.score);
  json.Key("transforms").Int(run.report.transforms);
  json.Key("elapsed_ms").Int(run.report.elapsed_ms);
  json.Key("clock").String(ToUtf8(run.clock));
  json.Key("workers").BeginArray();
  for (const WorkerReport& w : run.report.workers) json.Int(w.transforms);
  json.EndArray();
  json.Key("cpu_share").BeginArray();
  for (const WorkerReport& w : run.report.workers) json.Double(w.cpu_share, 3);
  json.EndArray();
  json.Key("disturbed").Bool(run.report.disturbed);
  json.Key("disturbed_reasons").BeginArray();
  for (const std::string& reason : run.report.disturbed_reasons) json.String(reason);
  json.EndArray();
  json.Key("spread").Double(run.report.spread, 2);
  json.Key("epochs").BeginArray();
  for (const Epoch& epoch : run.report.epochs) json.Int(epoch.transforms);
  json.EndArray();
  if (worker_processors == WorkerProcessors::kOmit) return;
  json.Key("processors").BeginArray();
  for (const WorkerReport& w : run.report.workers) WriteProcessorShares(json, w);
  json.EndArray();
}

// Each processor's core type, by processor number; only on a machine whose
// processors are not all alike.
void WriteCoreTypes(JsonWriter& json, const CoreTopology& topology) {
  // Readers find no "core_types" key at all in this case, not an empty array.
  if (!topology.Mixed()) return;
  json.Key("core_types").BeginArray();
  for (const CoreType type : topology.types.by_processor) json.String(CoreTypeName(type));
  json.EndArray();
}

// The machine and the program, as every JSON output opens with them.
void WriteSystemJson(JsonWriter& json, int processors, const SystemDescription& system,
                     const CoreTopology& topology) {
  json.Key("version").BeginObject();
  json.Key("program").String(kProgramVersion);
  json.Key("workload").Int(kWorkloadRevision);
  json.EndObject();
  json.Key("kernel").String(ActiveKernelName());
  json.Key("processors").Int(processors);
  json.Key("cpu_name").String(ToUtf8(system.cpu_name));
  json.Key("os_name").String(ToUtf8(system.os_name));
  // The key is written once and either branch supplies its value. null stands for every case in
  // which IsGuest() is false, whereas the text output prints "no" and "unknown" apart.
  json.Key("virtual_machine");
  if (system.virtual_machine.IsGuest()) {
    json.String(system.virtual_machine.vendor);
  } else {
    json.Null();
  }
  json.Key("clock_estimate_mhz").Double(system.clock_estimate_mhz, 3);
  json.Key("clock_estimate").String(ToUtf8(system.clock_estimate));
  WriteCoreTypes(json, topology);
}

// The machine and the program, before any run's figures.
void WriteMachineJson(JsonWriter& json, int threads, int processors,
                      const SystemDescription& system, const CoreTopology& topology,
                      const CString& handle) {
  WriteSystemJson(json, processors, system, topology);
  json.Key("threads").Int(threads);
  json.Key("handle").String(ToUtf8(handle));
  json.Key("epoch_ms").Int(CBenchmarkRun::kEpochMs);
}

// Interrupted before the first run was over: the machine, no runs.
void PrintJsonWithoutRuns(int threads, int processors, const SystemDescription& system,
                          const CoreTopology& topology, const CString& handle) {
  JsonWriter json;
  json.BeginObject();
  WriteMachineJson(json, threads, processors, system, topology, handle);
  // An empty array instead of a missing key, so a reader can loop over "runs" in either case.
  json.Key("runs").BeginArray().EndArray();
  json.Key("interrupted").Bool(true);
  json.EndObject();
  PrintOut("%s\n", json.Text().c_str());
}

void PrintJson(const std::vector<CompletedRun>& runs, const RunsSummary& summary, int processors,
               const SystemDescription& system, const CoreTopology& topology, const CString& handle,
               bool interrupted, const std::string* submission_url) {
  // median_index counts in the order of `runs`, so the summary must have been made from this very
  // list, and the list can't be empty.
  const CompletedRun& chosen = runs[summary.scores.median_index];
  JsonWriter json;
  json.BeginObject();
  WriteMachineJson(json, chosen.report.threads, processors, system, topology, handle);
  WriteRunJson(json, chosen, WorkerProcessors::kOmit);
  json.Key("median_score").Int(summary.scores.median);
  json.Key("cv").Double(summary.scores.coefficient_of_variation, 4);
  json.Key("disturbed_runs").Int(static_cast<int64_t>(summary.disturbed));
  json.Key("runs").BeginArray();
  for (const CompletedRun& run : runs) {
    json.BeginObject();
    WriteRunJson(json, run, WorkerProcessors::kWrite);
    json.EndObject();
  }
  json.EndArray();
  json.Key("interrupted").Bool(interrupted);
  // A null pointer leaves the key out; it is non-null only when --print-url was given and the runs
  // weren't interrupted.
  if (submission_url != nullptr) json.Key("submission_url").String(*submission_url);
  json.EndObject();
  PrintOut("%s\n", json.Text().c_str());
}

// Printed before the run, as the window shows it when it opens.
void PrintSystemDescription(const SystemDescription& system, const CoreTopology& topology,
                            const CString* handle) {
  // The names come from the system and may hold control characters, so they pass through Shown
  // before they reach the terminal.
  PrintOut("CPU: %s\n", Shown(system.cpu_name).c_str());
  PrintOut("OS: %s\n", Shown(system.os_name).c_str());
  PrintOut("Clock estimate: %s (cycle counter over one second)\n",
           Shown(system.clock_estimate).c_str());
  PrintOut("Logical processors: %d\n", system.processors);
  if (topology.Mixed()) PrintOut("Core types: %s\n", topology.Description().c_str());
  // Null from PerProcessor, which sends nothing and so needs no name.
  if (handle != nullptr) PrintOut("Handle name: %s\n", Shown(*handle).c_str());
  switch (system.virtual_machine.state) {
    case VirtualMachineState::kGuest:
      PrintOut("Virtual machine: yes (%s)\n",
               Shown(FromUtf8(system.virtual_machine.vendor)).c_str());
      break;
    case VirtualMachineState::kBareMetal:
      PrintOut("Virtual machine: no\n");
      break;
    case VirtualMachineState::kUnknown:
      PrintOut("Virtual machine: unknown\n");
      break;
  }
}

// ", on processor 3" or ", on processors 3 (60%), 1 (40%)", the busiest first
// few; empty when the system could not say.
std::string WhereText(const WorkerReport& worker) {
  constexpr size_t kListed = 4;
  std::vector<ProcessorShare> shares;
  for (const ProcessorShare& share : worker.processors) {
    if (share.processor >= 0) shares.push_back(share);
  }
  // The count is the divisor below, so a worker without transforms gets no text.
  if (shares.empty() || worker.transforms <= 0) return {};
  if (shares.size() == 1) return ", on processor " + std::to_string(shares[0].processor);
  std::sort(shares.begin(), shares.end(),
            [](const auto& a, const auto& b) { return a.transforms > b.transforms; });
  std::string text = ", on processors ";
  for (size_t i = 0; i < shares.size() && i < kListed; ++i) {
    char part[48];
    std::snprintf(part, sizeof part, "%s%d (%.0f%%)", i > 0 ? ", " : "", shares[i].processor,
                  100.0 * shares[i].transforms / worker.transforms);
    text += part;
  }
  // Says that further processors were left out after the fourth.
  if (shares.size() > kListed) text += ", ...";
  return text;
}

// A missing browser is no failure of ours: say so and show the URL.
void OpenOrShow(const std::string& encoded_url) {
  if (OpenUrlInBrowser(encoded_url) != OpenUrlResult::kOpened) {
    PrintErr("kelvrane-cli: could not open the URL in a browser; open it yourself:\n%s\n",
             encoded_url.c_str());
  }
}

// Without --print-url the browser is opened and --json has no effect; with it, the URL goes to
// stdout, bare or as an object. A browser that can't be opened doesn't change the exit status.
int ViewResults(const CliOptions& options) {
  const std::string url = EncodeUrlForHandOver(BuildViewingUrl());
  if (!options.print_url) {
    OpenOrShow(url);
  } else if (options.json) {
    JsonWriter json;
    json.BeginObject().Key("viewing_url").String(url).EndObject();
    PrintOut("%s\n", json.Text().c_str());
  } else {
    PrintOut("%s\n", url.c_str());
  }
  return Finish(0);
}

// One run's lines, printed as soon as it is over.
void PrintRun(const CompletedRun& run, int number, int runs) {
  if (runs > 1) PrintOut("Run %d\n", number);
  PrintOut("  Score: %d  (%lld transforms in %lld ms; spread %.1f%%)\n", run.score,
           static_cast<long long>(run.report.transforms),
           static_cast<long long>(run.report.elapsed_ms), run.report.spread);
  PrintOut("  Clock: %s\n", ToUtf8(run.clock).c_str());
  for (size_t w = 0; w < run.report.workers.size(); ++w) {
    const WorkerReport& worker = run.report.workers[w];
    PrintOut("  Worker %zu: %d transforms, %.0f%% of a processor%s\n", w, worker.transforms,
             worker.cpu_share * 100.0, WhereText(worker).c_str());
  }
  for (const std::string& reason : run.report.disturbed_reasons) {
    // The reasons are compared with named constants, and one without a branch here prints nothing,
    // though the JSON lists it as it stands. A new reason therefore needs its own text here.
    if (reason == kReasonCpuShare) {
      PrintOut(
          "  DISTURBED: a worker got less than %.0f%% of the processor time it could have had;\n"
          "  another program was running. Do not trust this score.\n",
          CBenchmarkRun::kMinCpuShare * 100.0);
    } else if (reason == kReasonSpread) {
      PrintOut(
          "  DISTURBED: the pace varied by %.1f%% from second to second (the limit is %.0f%%);\n"
          "  the processors were taken away for a while. Do not trust this score.\n",
          run.report.spread, kMaxSpreadPercent);
    } else if (reason == kReasonCoreTypes) {
      PrintOut(
          "  DISTURBED: the workers ran on both performance and efficiency cores in a way\n"
          "  that changes the score; it depends on where the system put them.\n");
    }
  }
  // Lets a reader at the other end of a pipe see the run now instead of when the buffer fills.
  std::fflush(stdout);
}

void PrintMedian(const RunsSummary& summary) { PrintOut("%s\n", RunsSummaryText(summary).c_str()); }

// The two lists are filled in step and in the order of the runs, so that median_index in the
// result can be used on `runs` directly.
RunsSummary Summarize(const std::vector<CompletedRun>& runs) {
  std::vector<int32_t> scores;
  std::vector<bool> disturbed;
  for (const CompletedRun& run : runs) {
    scores.push_back(run.score);
    disturbed.push_back(run.report.disturbed);
  }
  return SummarizeRuns(scores, disturbed);
}

CliRefusal HandleRefusal(const HandleChoice& handle, Status status) {
  if (!handle.FromProfile()) return {"--handle", std::move(status)};
  // The user never typed this name: say where it is kept, and the way out.
  return {"the handle name stored in " + TerminalSafe(handle.profile_path) +
              " (change it there or give --handle NAME)",
          std::move(status)};
}

// --per-processor: one worker pinned to each of the process's processors in
// turn, each for one usual run. Nothing is sent; a stop request ends it with
// the processors measured so far.
int PerProcessor(const CliOptions& options) {
  // Installed before the machine is described, as that includes a clock measurement of one second;
  // a stop request during it is already noted and keeps the loop below from starting.
  InstallStopRequestHandlers();
  const CoreTopology& topology = MachineCoreTopology();
  const SystemDescription system = DescribeSystem();
  // The numbers need not be consecutive: a process confined to processors 2 and 5 gets just these.
  // That's why the progress line shows both numbers[i] and the position i + 1.
  const std::vector<int> numbers = ProcessProcessorNumbers();
  if (!options.json) {
    PrintSystemDescription(system, topology, nullptr);
    PrintOut("One worker on each of %zu processors in turn, %.0f s each (transform kernel: %s)\n",
             numbers.size(), CBenchmarkRun::kRunMs / 1000.0, ActiveKernelName());
    PrintOut("%s", PerProcessorHeader(topology.Mixed()).c_str());
    // Used as a test of the output: if the header couldn't be written, the program ends before
    // measuring anything.
    if (const int status = Finish(0); status != 0) return status;
  }
  const bool show_progress = StderrIsTerminal();
  std::vector<ProcessorRun> runs;
  for (size_t i = 0; i < numbers.size() && StopRequestSignal() == 0; ++i) {
    // A launcher is bound to one processor, so each pass makes a new one. It is declared before
    // the run that uses it and so is destroyed after it.
    PinnedWorkerThreadLauncher launcher(numbers[i]);
    CBenchmarkRun run(SystemRunClock(), launcher);
    const Status status = run.Run(1, [&](int64_t elapsed) {
      // The stop request is only noted when the signal arrives; it takes effect here, at the run's
      // next progress call. The loop's own condition covers the time between two runs.
      if (StopRequestSignal() != 0) run.RequestStop();
      if (show_progress) {
        PrintErr("\rprocessor %d (%zu of %zu): %.1f s of %.1f s ", numbers[i], i + 1,
                 numbers.size(), ShownSeconds(elapsed), CBenchmarkRun::kRunMs / 1000.0);
      }
    });
    if (show_progress) EndProgressLine();
    // The run that was cut short is dropped; the list keeps only processors measured for the full
    // time.
    if (status.code() == Status::Code::kInterrupted) break;
    if (!status.ok()) {
      PrintErr("kelvrane-cli: %s (%s)\n", status.message().c_str(),
               ToUtf8(UserMessage(status)).c_str());
      return Finish(kExitFailed);
    }
    const RunReport& report = run.LastReport();
    runs.push_back({numbers[i], topology.types.Of(numbers[i]), report.score, report});
    // Only a warning: the row is kept and printed all the same, since its share tells how far it
    // can be relied on.
    if (runs.back().PinnedShare() < 1.0) {
      PrintErr(
          "kelvrane-cli: the worker for processor %d did not stay on it (%.0f%% of its "
          "transforms)\n",
          numbers[i], runs.back().PinnedShare() * 100.0);
    }
    if (!options.json) {
      PrintOut("%s", PerProcessorRow(runs.back(), topology.Mixed()).c_str());
      std::fflush(stdout);
    }
  }
  // Read once, so the message, the "interrupted" key and the exit status agree even if another
  // signal arrives meanwhile.
  const int signal_number = StopRequestSignal();
  if (signal_number != 0) {
    PrintErr("kelvrane-cli: stopped by %s after %zu of %zu processors\n",
             StopSignalName(signal_number), runs.size(), numbers.size());
  }
  if (options.json) {
    JsonWriter json;
    json.BeginObject();
    // Here "processors" is the number of processors this process may use, which is also the number
    // of rows a complete run has.
    WriteSystemJson(json, static_cast<int>(numbers.size()), system, topology);
    WritePerProcessorJson(json, runs, topology.Mixed());
    json.Key("interrupted").Bool(signal_number != 0);
    json.EndObject();
    PrintOut("%s\n", json.Text().c_str());
  } else {
    PrintOut("%s", PerProcessorSpreadLine(runs).c_str());
  }
  // An interrupted run ends with the signal's status even though the rows measured so far were
  // printed properly.
  return Finish(signal_number != 0 ? ExitStatusForStopSignal(signal_number) : 0);
}

// Goes from the cheap to the costly: options that need no benchmark are answered first, then
// whatever can be refused is refused, and only then are the machine described and the runs made. A
// check added later belongs before the handlers are installed, so that no measuring time is lost
// on it.
int Main(int argc, char** argv) {
  PrepareConsoleOutput();
  const std::vector<std::string> args = CommandLineArguments(argc, argv);
  CliOptions options;
  CliRefusal refusal;
  if (!ParseCliOptions(args, &options, &refusal)) {
    // --json may come after the refused option; its reader still wants JSON.
    return Finish(Refuse(refusal, std::find(args.begin(), args.end(), "--json") != args.end()));
  }
  if (options.help) {
    WriteText(stdout, CliUsage().c_str());
    return Finish(0);
  }
  if (options.version) {
    WriteText(stdout, VersionText("kelvrane-cli", ActiveKernelName()).c_str());
    return Finish(0);
  }
  // Viewing exchanges no values and tests nothing, as in the window.
  if (options.view) return ViewResults(options);
  // Branches off before the thread count and the handle name are looked at: this mode always uses
  // one worker and sends nothing.
  if (options.per_processor) return PerProcessor(options);

  const int processors = LogicalProcessorCount();
  // Without --threads there is one worker for each logical processor.
  int32_t threads = processors;
  // Two steps with different messages: text that isn't a whole number is refused here, and a
  // number this machine can't take, such as 5 threads on 4 processors, by CheckThreadCount.
  if (options.threads_text && !ParseDecimalInt32(*options.threads_text, &threads)) {
    return Finish(
        Refuse({"--threads", Status::NotInteger(Shown(*options.threads_text))}, options.json));
  }
  if (Status status = CheckThreadCount(threads, processors); !status.ok()) {
    return Finish(Refuse({"--threads", std::move(status)}, options.json));
  }

  const HandleChoice handle = ChooseHandleName(options.handle, ProfileFilePath());
  const bool submitting = options.send || options.print_url;
  // Only a submission carries the name; it is refused before a run is wasted.
  if (submitting) {
    // The state of the profile matters only if the name was taken from it; a name given by
    // --handle is not held up by a damaged file.
    if (handle.FromProfile() && handle.profile_status != ProfileStatus::kOk) {
      return Finish(
          Refuse(HandleRefusal(handle, Status::Refused(kProfileNotCleanReason,
                                                       ProfileStatusText(handle.profile_status))),
                 options.json, handle.profile_path));
    }
    if (Status status = CheckHandleName(handle.name); !status.ok()) {
      return Finish(
          Refuse(HandleRefusal(handle, std::move(status)), options.json, handle.profile_path));
    }
    // A narrowed kernel is refused only for a submission; without --send or --print-url the run
    // goes ahead and can be used to compare kernels.
    if (KernelPathNarrowed()) {
      return Finish(Refuse(
          {"KELVRANE_KERNEL",
           UsageError(std::string("the transform kernel is narrowed to ") + ActiveKernelName() +
                      " below this processor's best: such a score compares "
                      "kernel paths and is not sent; unset KELVRANE_KERNEL")},
          options.json));
    }
  }

  // From here on a stop request ends the program in order, with the finished runs printed.
  InstallStopRequestHandlers();
  const CoreTopology& topology = MachineCoreTopology();
  const SystemDescription system = DescribeSystem();
  if (!options.json) {
    PrintSystemDescription(system, topology, &handle.name);
    PrintOut("Threads: %d (of %d logical processors; transform kernel: %s)\n", threads, processors,
             ActiveKernelName());
    // Nothing is measured for an output that cannot be written.
    if (const int status = Finish(0); status != 0) return status;
  }

  const bool show_progress = StderrIsTerminal();
  const int runs = options.RunCount();
  CBenchmarkRun run;
  run.SetProcessorCoreTypes(topology.types);
  std::vector<CompletedRun> completed;
  for (int r = 1; r <= runs && StopRequestSignal() == 0; ++r) {
    const Status status = run.Run(threads, [&](int64_t elapsed) {
      if (StopRequestSignal() != 0) run.RequestStop();
      if (show_progress) PrintProgress(r, runs, elapsed);
    });
    if (show_progress) EndProgressLine();
    // RequestStop is called only after a signal was seen, so an interrupted run leads to the
    // signal branch below. That branch returns, and so Summarize further down is never given an
    // empty list because of it.
    if (status.code() == Status::Code::kInterrupted) break;
    if (!status.ok()) {
      const CString words = UserMessage(status);
      PrintErr("kelvrane-cli: %s (%s)\n", status.message().c_str(), ToUtf8(words).c_str());
      // A failed run ends the program at once: no summary or JSON object is printed for the runs
      // before it, and nothing is sent.
      return Finish(kExitFailed);
    }
    const RunReport& report = run.LastReport();
    // Added only after the status was checked, so `completed` holds whole runs and nothing else.
    completed.push_back({report.score, report.clock, report});
    if (!options.json) {
      PrintRun(completed.back(), r, runs);
    } else if (runs > 1) {
      // The object comes at the end; meanwhile each run is reported as it ends.
      PrintErr("run %d/%d: score %d%s\n", r, runs, report.score,
               report.disturbed ? " (disturbed)" : "");
    }
  }

  // What was finished is still summed up, but nothing is submitted from here, even if --send was
  // given.
  if (const int signal_number = StopRequestSignal(); signal_number != 0) {
    PrintErr("kelvrane-cli: stopped by %s after %zu of %d runs\n", StopSignalName(signal_number),
             completed.size(), runs);
    if (!completed.empty()) {
      const RunsSummary summary = Summarize(completed);
      if (options.json) {
        PrintJson(completed, summary, processors, system, topology, handle.name, true, nullptr);
      } else if (completed.size() > 1) {
        PrintMedian(summary);
      }
    } else if (options.json) {
      PrintJsonWithoutRuns(threads, processors, system, topology, handle.name);
    }
    // The output is flushed and checked before StopRequestHandled() is called, and the status is
    // kept from that moment.
    const int status = Finish(ExitStatusForStopSignal(signal_number));
    StopRequestHandled();
    return status;
  }

  const RunsSummary summary = Summarize(completed);
  std::string encoded_url;
  if (submitting) {
    // The score, clock, thread count, disturbance and spread sent are all those of this one run,
    // never a mixture of several.
    const CompletedRun& chosen = completed[summary.scores.median_index];
    CString url;
    // The thread count of the run that produced the score goes beside it.
    const ResultNumbers numbers{chosen.score, processors, chosen.report.threads};
    const MeasurementFacts facts{kProgramVersion,      kWorkloadRevision,
                                 ActiveKernelName(),   chosen.report.disturbed,
                                 chosen.report.spread, system.virtual_machine.IsGuest()};
    // Can still refuse after the runs are over. With --json the error object then takes the place
    // of the result object, so stdout holds one object in this case too.
    if (Status status = BuildSubmissionUrl(handle.name, system.cpu_name, system.os_name,
                                           chosen.clock, numbers, facts, &url);
        !status.ok()) {
      return Finish(
          Refuse(HandleRefusal(handle, std::move(status)), options.json, handle.profile_path));
    }
    encoded_url = EncodeUrlForHandOver(url);
  }
  if (options.json) {
    // The URL is part of the object only with --print-url; with --send alone it goes to the
    // browser.
    PrintJson(completed, summary, processors, system, topology, handle.name, false,
              options.print_url ? &encoded_url : nullptr);
  } else {
    if (runs > 1) PrintMedian(summary);
    if (options.print_url) PrintOut("%s\n", encoded_url.c_str());
  }
  // Opened last, when the result is already printed. If both options are given, --print-url wins
  // and no browser is started.
  if (submitting && !options.print_url) OpenOrShow(encoded_url);
  return Finish(0);
}

}  // namespace
}  // namespace kelvrane

int main(int argc, char** argv) { return kelvrane::Main(argc, argv); }
