/*
 * Takes the process's processor set once, at static initialisation, and answers later questions
 * from that copy. New threads get the set through their attributes, or right after creation where
 * that did not work. When the set could not be read, the count is 1 and binding does nothing.
 */
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <memory>

#include "common/processors.h"

namespace kelvrane {
namespace {

struct StartupSet {
  cpu_set_t set;
  bool valid = false;

  StartupSet() {
    CPU_ZERO(&set);
    // The call fails, for one, when the kernel's processor mask is larger than cpu_set_t; valid
    // then stays false and the set goes unused.
    valid = sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0;
  }
};

// Read during static initialisation, before main() and so before anything
// binds a thread.
const StartupSet g_startup;

// Setting a new thread's processors before it starts is a glibc extension
// (musl lacks it); without it a thread's processors are set once it exists.
bool SetStartupProcessorsOnAttr(pthread_attr_t* attr) {
#if KELVRANE_HAVE_PTHREAD_ATTR_SETAFFINITY
  if (!g_startup.valid) return false;
  return pthread_attr_setaffinity_np(attr, sizeof(g_startup.set), &g_startup.set) == 0;
#else
  (void)attr;
  return false;
#endif
}

void SetStartupProcessorsOnThread(pthread_t thread) {
  if (!g_startup.valid) return;
  (void)pthread_setaffinity_np(thread, sizeof(g_startup.set), &g_startup.set);
}

struct Call {
  unsigned int (*proc)(void*);
  void* arg;
};

void* Trampoline(void* raw) {
  // Copied and freed before proc runs, so the heap block is gone however long proc takes.
  const Call call = *static_cast<Call*>(raw);
  delete static_cast<Call*>(raw);
  call.proc(call.arg);
  return nullptr;
}

}  // namespace

int LogicalProcessorCount() { return g_startup.valid ? CPU_COUNT(&g_startup.set) : 1; }

void BindCurrentThreadToFirstProcessor() {
  if (!g_startup.valid) return;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &g_startup.set)) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      (void)pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
      return;
    }
  }
}

int StartThreadOnProcessProcessors(unsigned int (*proc)(void*), void* arg, ThreadHandle* handle) {
  static_assert(sizeof(pthread_t) <= sizeof(ThreadHandle));
  pthread_attr_t attr;
  if (int err = pthread_attr_init(&attr)) return err;
  const bool set_on_attr = SetStartupProcessorsOnAttr(&attr);
  auto call = std::make_unique<Call>(Call{proc, arg});
  pthread_t thread;
  const int err = pthread_create(&thread, &attr, &Trampoline, call.get());
  pthread_attr_destroy(&attr);
  if (err != 0) return err;
  // Until this takes effect the new thread may run on its creator's processor.
  if (!set_on_attr) SetStartupProcessorsOnThread(thread);
  // The thread may have deleted the Call already; release() only drops the pointer. On the early
  // return above, unique_ptr frees it instead.
  static_cast<void>(call.release());  // now owned by the thread
  *handle = static_cast<ThreadHandle>(thread);
  return 0;
}

void JoinThread(ThreadHandle handle) { pthread_join(static_cast<pthread_t>(handle), nullptr); }

int64_t CurrentThreadCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace kelvrane
