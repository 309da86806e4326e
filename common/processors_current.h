// Where a thread runs: the processor it is on now, the processors the process
// may use, and binding a thread to one of them. One implementation per
// operating system (processors_current_posix.cc, processors_current_windows.cc).
//
// Processor numbers are the system's: Linux's cpu numbers; on Windows a
// processor group's number times 64 plus the processor's number in its group.
#ifndef KELVRANE_COMMON_PROCESSORS_CURRENT_H_
#define KELVRANE_COMMON_PROCESSORS_CURRENT_H_

#include <cstdint>
#include <vector>

namespace kelvrane {

// The processor the calling thread is running on at this moment (it may have
// moved by the time the caller looks), or -1 when the system cannot say.
// Cheap enough to ask once per transform: a few tens of nanoseconds
// (benchmarks/processor_sample_benchmark.cc).
int CurrentProcessorNumber();

// The processors the process may run on, as read while the program started
// (before anything bound a thread), in increasing order.
std::vector<int> ProcessProcessorNumbers();

// Binds the calling thread to `processor` alone. False when the system
// refuses (no such processor, or not the process's).
bool BindCurrentThreadToProcessor(int processor);

// A count of a worker's transforms done on one processor.
struct ProcessorShare {
  int32_t processor = -1;
  int32_t transforms = 0;
};

}  // namespace kelvrane

#endif  // KELVRANE_COMMON_PROCESSORS_CURRENT_H_
