// A worker's count of its transforms by the processor each was done on:
// noted once per transform, so it must cost next to nothing. One tally per
// worker, written only by its own thread and read after the thread is joined.
#ifndef KELVRANE_BENCH_PROCESSOR_TALLY_H_
#define KELVRANE_BENCH_PROCESSOR_TALLY_H_

#include <cstdint>
#include <vector>

#include "common/processors_current.h"

namespace kelvrane {

class ProcessorTally {
 public:
  // Room for the processors a machine usually has, so the loop allocates at
  // most when it first meets a higher number.
  ProcessorTally() : m_counts(kInitialProcessors, 0) {}

  // `processor` as CurrentProcessorNumber() gives it; -1 (unknown) is kept
  // apart.
  void Note(int processor) {
    if (processor < 0) {
      ++m_unknown;
      return;
    }
    const size_t at = static_cast<size_t>(processor);
    if (at >= m_counts.size()) m_counts.resize(at + 1, 0);
    ++m_counts[at];
  }

  // The processors with at least one transform, in increasing order; the
  // unknown ones last, as processor -1.
  std::vector<ProcessorShare> Shares() const {
    std::vector<ProcessorShare> shares;
    for (size_t p = 0; p < m_counts.size(); ++p) {
      if (m_counts[p] > 0) shares.push_back({static_cast<int32_t>(p), m_counts[p]});
    }
    if (m_unknown > 0) shares.push_back({-1, m_unknown});
    return shares;
  }

 private:
  static constexpr size_t kInitialProcessors = 256;
  std::vector<int32_t> m_counts;
  int32_t m_unknown = 0;
};

}  // namespace kelvrane

#endif  // KELVRANE_BENCH_PROCESSOR_TALLY_H_
