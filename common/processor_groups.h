// How threads are spread over processor groups.
//
// Windows splits a machine of more than 64 logical processors (and some
// smaller ones, one group per node) into processor groups, and a thread runs
// in one group at a time: a run that wants the whole machine has to place its
// workers group by group. The arithmetic lives here, free of system calls, so
// that it is tested on every system against made-up machines; the Windows
// thread layer (processors_windows.cc) feeds it the real groups.
#ifndef KELVRANE_COMMON_PROCESSOR_GROUPS_H_
#define KELVRANE_COMMON_PROCESSOR_GROUPS_H_

#include <cstdint>
#include <span>
#include <vector>

namespace kelvrane {

// Processors of all groups together.
int TotalGroupProcessors(std::span<const int> group_sizes);

// The group the next thread goes to: the one whose threads, counted in
// `threads_in_group`, are fewest for its size (so groups of different sizes
// fill in proportion); among equals, the lowest index. -1 when there is no
// group with a processor.
int LeastFilledGroup(std::span<const int> group_sizes, std::span<const int> threads_in_group);

// How many of `threads` threads each group gets when they are started one
// after another into the least filled group.
std::vector<int> SpreadOverGroups(std::span<const int> group_sizes, int threads);

// The affinity mask of a group's first `size` processors (all 64 bits for 64
// or more; 0 for none).
uint64_t GroupProcessorMask(int size);

}  // namespace kelvrane

#endif  // KELVRANE_COMMON_PROCESSOR_GROUPS_H_
