/*
 * Formats the results of single-worker runs, one per processor, as table text and as JSON. The
 * table functions return strings for the caller to print, while the JSON functions append to the
 * caller's writer. Both outputs take the spread from SpreadOf and the CPU share from a run's first
 * worker, so a run without workers reports a share of zero.
 */
#include "cli/per_processor.h"

#include <cstdio>

namespace kelvrane {

double ProcessorRun::PinnedShare() const {
  // Without a worker or any transforms there is nothing to divide by, so the share is 0.
  if (report.workers.empty() || report.workers[0].transforms <= 0) return 0.0;
  int64_t on_processor = 0;
  // Adds up every entry for the run's own processor: 90 of 100 transforms there give 0.9.
  for (const ProcessorShare& share : report.workers[0].processors) {
    if (share.processor == processor) on_processor += share.transforms;
  }
  return static_cast<double>(on_processor) / report.workers[0].transforms;
}

ProcessorSpread SpreadOf(const std::vector<ProcessorRun>& runs) {
  ProcessorSpread spread;
  // Both indexes start at run 0 and move only on a strict difference, so the earliest run wins a
  // tie.
  for (size_t i = 1; i < runs.size(); ++i) {
    if (runs[i].score > runs[spread.fastest].score) spread.fastest = i;
    if (runs[i].score < runs[spread.slowest].score) spread.slowest = i;
  }
  const int32_t slowest = runs[spread.slowest].score;
  // Scores of 1200 and 1000 give 100.0 * 200 / 1000 = 20 percent. A slowest score of zero or less
  // leaves the percentage at 0 instead of dividing by it.
  if (slowest > 0) spread.percent = 100.0 * (runs[spread.fastest].score - slowest) / slowest;
  return spread;
}

// The column widths must match the format strings in PerProcessorRow.
std::string PerProcessorHeader(bool core_types) {
  return core_types ? "Processor  Core type      Score  CPU share\n"
                    : "Processor    Score  CPU share\n";
}

std::string PerProcessorRow(const ProcessorRun& run, bool core_types) {
  char line[160];
  const char* mark = run.report.disturbed ? "  DISTURBED" : "";
  if (core_types) {
    std::snprintf(line, sizeof line, "%9d  %-11s  %7d  %8.0f%%%s\n", run.processor,
                  CoreTypeName(run.type), run.score, run.CpuShare() * 100.0, mark);
  } else {
    std::snprintf(line, sizeof line, "%9d  %7d  %8.0f%%%s\n", run.processor, run.score,
                  run.CpuShare() * 100.0, mark);
  }
  return line;
}

std::string PerProcessorSpreadLine(const std::vector<ProcessorRun>& runs) {
  if (runs.size() < 2) return {};
  const ProcessorSpread spread = SpreadOf(runs);
  char line[160];
  std::snprintf(line, sizeof line,
                "Spread: %.1f%% (fastest: processor %d, %d; slowest: processor %d, %d)\n",
                spread.percent, runs[spread.fastest].processor, runs[spread.fastest].score,
                runs[spread.slowest].processor, runs[spread.slowest].score);
  return line;
}

void WriteProcessorShares(JsonWriter& json, const WorkerReport& worker) {
  json.BeginArray();
  for (const ProcessorShare& share : worker.processors) {
    json.BeginObject();
    json.Key("processor");
    // A negative number stands for no known processor and is written as null.
    if (share.processor >= 0) {
      json.Int(share.processor);
    } else {
      json.Null();
    }
    json.Key("share").Double(
        worker.transforms > 0 ? static_cast<double>(share.transforms) / worker.transforms : 0.0, 4);
    json.EndObject();
  }
  json.EndArray();
}

void WritePerProcessorJson(JsonWriter& json, const std::vector<ProcessorRun>& runs,
                           bool core_types) {
  // Begins with a key, so the writer must already be inside an open object.
  json.Key("per_processor").BeginArray();
  for (const ProcessorRun& run : runs) {
    json.BeginObject();
    json.Key("processor").Int(run.processor);
    json.Key("core_type");
    if (core_types) {
      json.String(CoreTypeName(run.type));
    } else {
      json.Null();
    }
    json.Key("score").Int(run.score);
    json.Key("transforms").Int(run.report.transforms);
    json.Key("elapsed_ms").Int(run.report.elapsed_ms);
    json.Key("cpu_share").Double(run.CpuShare(), 3);
    json.Key("disturbed").Bool(run.report.disturbed);
    json.Key("processors");
    if (run.report.workers.empty()) {
      json.BeginArray().EndArray();
    } else {
      WriteProcessorShares(json, run.report.workers[0]);
    }
    json.EndObject();
  }
  json.EndArray();
  json.Key("per_processor_spread");
  // Null tells a spread that can't be computed from a real spread of 0.
  if (runs.size() > 1) {
    json.Double(SpreadOf(runs).percent, 1);
  } else {
    json.Null();
  }
}

}  // namespace kelvrane
