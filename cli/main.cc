// kelvrane-cli: runs the benchmark without a window and prints the score.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/benchmark_run.h"
#include "bench/kernel_path.h"
#include "bench/run_statistics.h"
#include "bench/thread_count.h"
#include "cli/json.h"
#include "cli/options.h"
#include "cli/submission.h"
#include "common/decimal.h"
#include "common/messages.h"
#include "common/processors.h"
#include "common/profile.h"
#include "common/utf.h"
#include "publish/result_url.h"
#include "publish/url_opener.h"

namespace kelvrane {
namespace {

constexpr int kExitRefused = 2;
constexpr int kExitRunFailed = 1;

struct CompletedRun {
  int32_t score;
  CString clock;
  RunReport report;
};

void PrintProgress(int run, int runs, int64_t elapsed_ms) {
  const int64_t shown = elapsed_ms < CBenchmarkRun::kRunMs ? elapsed_ms : CBenchmarkRun::kRunMs;
  if (runs > 1) {
    std::fprintf(stderr, "\rrun %d/%d: %.1f s of %.1f s ", run, runs, shown / 1000.0, CBenchmarkRun::kRunMs / 1000.0);
  } else {
    std::fprintf(stderr, "\rrunning: %.1f s of %.1f s ", shown / 1000.0, CBenchmarkRun::kRunMs / 1000.0);
  }
  std::fflush(stderr);
}

void WriteRunJson(JsonWriter& json, const CompletedRun& run) {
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
}

void PrintJson(const std::vector<CompletedRun>& runs, const ScoreSummary& summary, int processors,
               const SystemDescription& system, const CString& handle, const std::string* submission_url) {
  const CompletedRun& chosen = runs[summary.median_index];
  JsonWriter json;
  json.BeginObject();
  json.Key("version").BeginObject();
  json.Key("program").String(KELVRANE_VERSION);
  json.Key("workload").Int(KELVRANE_WORKLOAD_REVISION);
  json.EndObject();
  json.Key("kernel").String(ActiveKernelName());
  json.Key("threads").Int(chosen.report.threads);
  json.Key("processors").Int(processors);
  json.Key("cpu_name").String(ToUtf8(system.cpu_name));
  json.Key("os_name").String(ToUtf8(system.os_name));
  json.Key("clock_estimate_mhz").Double(system.clock_estimate_mhz, 3);
  json.Key("clock_estimate").String(ToUtf8(system.clock_estimate));
  json.Key("handle").String(ToUtf8(handle));
  WriteRunJson(json, chosen);
  json.Key("median_score").Int(summary.median);
  json.Key("cv").Double(summary.coefficient_of_variation, 4);
  json.Key("runs").BeginArray();
  for (const CompletedRun& run : runs) {
    json.BeginObject();
    WriteRunJson(json, run);
    json.EndObject();
  }
  json.EndArray();
  if (submission_url != nullptr) json.Key("submission_url").String(*submission_url);
  json.EndObject();
  std::printf("%s\n", json.Text().c_str());
}

// Printed before the run, as the window shows it when it opens.
void PrintSystemDescription(const SystemDescription& system, const CString& handle) {
  std::printf("CPU: %s\n", ToUtf8(system.cpu_name).c_str());
  std::printf("OS: %s\n", ToUtf8(system.os_name).c_str());
  std::printf("Clock estimate: %s (cycle counter over one second)\n", ToUtf8(system.clock_estimate).c_str());
  std::printf("Logical processors: %d\n", system.processors);
  std::printf("Handle name: %s\n", ToUtf8(handle).c_str());
  std::fflush(stdout);
}

int Refuse(const CString& message) {
  std::fprintf(stderr, "%s\n", ToUtf8(message).c_str());
  return kExitRefused;
}

// A missing browser is no failure of ours: say so and show the URL.
void OpenOrShow(const std::string& encoded_url) {
  if (OpenUrlInBrowser(encoded_url) != OpenUrlResult::kOpened) {
    std::fprintf(stderr, "kelvrane-cli: could not open the URL in a browser; open it yourself:\n%s\n",
                 encoded_url.c_str());
  }
}

int ViewResults(const CliOptions& options) {
  if (options.send) return Refuse(kMsgNotMeasured);  // --view runs nothing, so there is no score
  const std::string url = EncodeUrlForHandOver(BuildViewingUrl());
  if (!options.print_url) {
    OpenOrShow(url);
  } else if (options.json) {
    JsonWriter json;
    json.BeginObject().Key("viewing_url").String(url).EndObject();
    std::printf("%s\n", json.Text().c_str());
  } else {
    std::printf("%s\n", url.c_str());
  }
  return 0;
}

void PrintText(const std::vector<CompletedRun>& runs, const ScoreSummary& summary, int processors) {
  std::printf("Threads: %d (of %d logical processors; transform kernel: %s)\n", runs.front().report.threads,
              processors, ActiveKernelName());
  for (size_t r = 0; r < runs.size(); ++r) {
    const CompletedRun& run = runs[r];
    if (runs.size() > 1) std::printf("Run %zu\n", r + 1);
    std::printf("  Score: %d  (%lld transforms in %lld ms)\n", run.score,
                static_cast<long long>(run.report.transforms), static_cast<long long>(run.report.elapsed_ms));
    std::printf("  Clock: %s\n", ToUtf8(run.clock).c_str());
    for (size_t w = 0; w < run.report.workers.size(); ++w) {
      const WorkerReport& worker = run.report.workers[w];
      std::printf("  Worker %zu: %d transforms, %.0f%% of a processor\n", w, worker.transforms,
                  worker.cpu_share * 100.0);
    }
    if (run.report.disturbed) {
      std::printf("  DISTURBED: a worker got less than %.0f%% of the processor time it could have had;\n"
                  "  another program was running. Do not trust this score.\n",
                  CBenchmarkRun::kMinCpuShare * 100.0);
    }
  }
  if (runs.size() > 1) {
    std::printf("Median score: %d  (coefficient of variation %.1f%%)\n", summary.median,
                summary.coefficient_of_variation * 100.0);
  }
}

int Main(int argc, char** argv) {
  CliOptions options;
  std::string error;
  if (!ParseCliOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
    std::fprintf(stderr, "kelvrane-cli: %s\n", error.c_str());
    return kExitRefused;
  }
  if (options.help) {
    std::fputs(CliUsage().c_str(), stdout);
    return 0;
  }
  // Viewing exchanges no values and tests nothing, as in the window.
  if (options.view) return ViewResults(options);

  const int processors = LogicalProcessorCount();
  int32_t threads = processors;
  if (options.threads_text && !ParseDecimalInt32(*options.threads_text, &threads)) {
    return Refuse(kMsgEnterInteger);
  }
  if (const CString refusal = CheckThreadCount(threads, processors); !refusal.empty()) return Refuse(refusal);

  const CString handle = ChooseHandleName(options.handle, ProfileFilePath());
  const bool submitting = options.send || options.print_url;
  if (const CString refusal = HandleNameRefusal(handle); !refusal.empty()) {
    // The length is the window's limit on every exchange; the characters
    // matter only to a submission, refused here before a run is wasted.
    if (refusal != kMsgHandleNameChars || submitting) return Refuse(refusal);
  }

  const SystemDescription system = DescribeSystem();
  if (!options.json) PrintSystemDescription(system, handle);

  const bool show_progress = isatty(STDERR_FILENO) == 1;
  CBenchmarkRun run;
  std::vector<CompletedRun> completed;
  std::vector<int32_t> scores;
  for (int r = 1; r <= options.runs; ++r) {
    std::function<void(int64_t)> progress;
    if (show_progress) progress = [&](int64_t elapsed) { PrintProgress(r, options.runs, elapsed); };
    const bool ok = run.Run(threads, progress);
    if (show_progress) std::fprintf(stderr, "\r%40s\r", "");
    if (!ok) {
      std::fprintf(stderr, "kelvrane-cli: %s\n", ToUtf8(run.LastError()).c_str());
      return kExitRunFailed;
    }
    completed.push_back({run.m_nScore, run.m_strClock, run.LastReport()});
    scores.push_back(run.m_nScore);
  }

  const ScoreSummary summary = SummarizeScores(scores);
  std::string encoded_url;
  if (submitting) {
    const CompletedRun& chosen = completed[summary.median_index];
    CString url, refusal;
    if (!BuildSubmissionUrl(handle, system.cpu_name, system.os_name, chosen.clock,
                            {chosen.score, processors, threads}, &url, &refusal)) {
      return Refuse(refusal);
    }
    encoded_url = EncodeUrlForHandOver(url);
  }
  if (options.json) {
    PrintJson(completed, summary, processors, system, handle, options.print_url ? &encoded_url : nullptr);
  } else {
    PrintText(completed, summary, processors);
    if (options.print_url) std::printf("%s\n", encoded_url.c_str());
  }
  if (submitting && !options.print_url) OpenOrShow(encoded_url);
  return 0;
}

}  // namespace
}  // namespace kelvrane

int main(int argc, char** argv) { return kelvrane::Main(argc, argv); }
