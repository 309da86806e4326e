// The per-processor diagnostic: one worker pinned to each logical processor
// in turn shows whether some of a machine's processors are slower than the
// others (efficiency cores, or a virtual machine's busier host processors).
#ifndef KELVRANE_CLI_PER_PROCESSOR_H_
#define KELVRANE_CLI_PER_PROCESSOR_H_

#include <string>
#include <vector>

#include "bench/benchmark_run.h"
#include "cli/json.h"
#include "common/core_type.h"

namespace kelvrane {

// One processor's run.
struct ProcessorRun {
  int processor = -1;
  CoreType type = CoreType::kUnknown;
  int32_t score = 0;
  RunReport report;  // one worker
  // The share of the worker's transforms done on its own processor: 1 when
  // the pinning held.
  double PinnedShare() const;
  double CpuShare() const { return report.workers.empty() ? 0.0 : report.workers[0].cpu_share; }
};

struct ProcessorSpread {
  size_t fastest = 0;  // indexes into the runs
  size_t slowest = 0;
  // (fastest - slowest) / slowest, in percent; 0 for fewer than two runs.
  double percent = 0.0;
};

// `runs` must not be empty.
ProcessorSpread SpreadOf(const std::vector<ProcessorRun>& runs);

// The table as printed, a line at a time as the runs end: the header, a row
// per processor, then the spread (empty for fewer than two runs). The
// core-type column only when the machine mixes core types.
std::string PerProcessorHeader(bool core_types);
std::string PerProcessorRow(const ProcessorRun& run, bool core_types);
std::string PerProcessorSpreadLine(const std::vector<ProcessorRun>& runs);

// "per_processor" (one object per run) and "per_processor_spread" (percent).
void WritePerProcessorJson(JsonWriter& json, const std::vector<ProcessorRun>& runs,
                           bool core_types);

// A worker's processors as JSON: [{"processor": n, "share": s}, ...], the
// share of its transforms done on each.
void WriteProcessorShares(JsonWriter& json, const WorkerReport& worker);

}  // namespace kelvrane

#endif  // KELVRANE_CLI_PER_PROCESSOR_H_
