// The process's processor set, and binding a thread to it.
//
// The set is read once, while the program starts and before any thread is
// bound to a single processor: afterwards, asking the bound thread would give
// one processor. All functions are safe to call from any thread.
#ifndef KELVRANE_COMMON_PROCESSORS_H_
#define KELVRANE_COMMON_PROCESSORS_H_

namespace kelvrane {

// Number of logical processors this process may run on (at least 1).
int LogicalProcessorCount();

// Binds the calling thread to the first processor the process may run on (in
// a container that need not be processor 0). Both readings of a cycle-counter
// interval are then taken on the same processor. Failure is ignored.
void BindCurrentThreadToFirstProcessor();

// Native handle type of the thread library in use (pthread_t on Linux) is kept
// out of this header; workers are created by bench/, which calls this to give
// a new thread every processor of the process rather than its creator's one.
// Returns false when the attribute could not be set (or the C library has no
// such attribute); the thread then inherits its creator's binding until its
// creator calls SetStartupProcessorsOnThread.
bool SetStartupProcessorsOnAttr(void* pthread_attr);

// Gives the running thread `pthread` (a pthread_t*) every processor of the
// process. For a thread created without SetStartupProcessorsOnAttr. Failure
// is ignored.
void SetStartupProcessorsOnThread(void* pthread);

}  // namespace kelvrane

#endif  // KELVRANE_COMMON_PROCESSORS_H_
