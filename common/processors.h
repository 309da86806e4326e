// The process's processor set, and threads started on it.
//
// The set is read once, while the program starts and before any thread is
// bound to a single processor: afterwards, asking the bound thread would give
// one processor. All functions are safe to call from any thread. One
// implementation per operating system (processors_posix.cc,
// processors_windows.cc), chosen by the build.
#ifndef KELVRANE_COMMON_PROCESSORS_H_
#define KELVRANE_COMMON_PROCESSORS_H_

#include <cstdint>

namespace kelvrane {

// Number of logical processors this process may run on (at least 1).
int LogicalProcessorCount();

// Binds the calling thread to the first processor the process may run on (in
// a container that need not be processor 0). Both readings of a cycle-counter
// interval are then taken on the same processor. Failure is ignored.
void BindCurrentThreadToFirstProcessor();

// A started thread, as the system knows it; opaque to callers.
using ThreadHandle = uint64_t;

// Starts proc(arg) on a new thread with the default stack size and normal
// priority that may run on every processor of the process, not only on its
// creator's one (a new thread inherits its creator's binding, and the run's
// controller is bound to one processor). Returns 0 and sets *handle, or an
// errno value when no thread could be created (proc is then never called).
int StartThreadOnProcessProcessors(unsigned int (*proc)(void*), void* arg, ThreadHandle* handle);

// Waits until the thread has ended and releases it.
void JoinThread(ThreadHandle handle);

// Processor time the calling thread has used so far, in nanoseconds (the
// system's resolution may be much coarser: 15.6 ms on some).
int64_t CurrentThreadCpuNs();

}  // namespace kelvrane

#endif  // KELVRANE_COMMON_PROCESSORS_H_
