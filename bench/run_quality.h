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
// A single-thread run that loses its processor for 300 ms has a spread of
// about 15-18%, for 200 ms about 11%. On a quiet 2-processor virtual machine
// 12 single-thread runs spread 0.0-8.0% (two at or above 5%, none at 10%), so
// the limit sits between what a quiet machine shows and what a lost 300 ms
// shows.
inline constexpr double kMaxSpreadPercent = 10.0;

}  // namespace kelvrane

#endif  // KELVRANE_BENCH_RUN_QUALITY_H_
