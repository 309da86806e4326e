// What makes a run's score untrustworthy, shared by the program that flags a
// run and the result site that leaves flagged results out of its medians.
#ifndef KELVRANE_BENCH_RUN_QUALITY_H_
#define KELVRANE_BENCH_RUN_QUALITY_H_

namespace kelvrane {

// A worker that got less than this share of the processor time it could have
// had marks the run disturbed.
inline constexpr double kMinCpuShare = 0.9;

// A run whose spread (the median absolute deviation of its epoch rates from
// their median, in percent of the median) is at or above this is disturbed.
inline constexpr double kMaxSpreadPercent = 5.0;

}  // namespace kelvrane

#endif  // KELVRANE_BENCH_RUN_QUALITY_H_
