/*
 * Captures the process's affinity set once in a constant that the functions below only read, so
 * they need no lock. One function narrows the calling thread to a single processor; the two
 * setters give threads the whole captured set again.
 */
#include "common/processors.h"

#include <pthread.h>
#include <sched.h>

namespace kelvrane {
namespace {

struct StartupSet {
  cpu_set_t set;
  // Stays false when the system can't report the set; the count is then 1 and no binding is
  // changed.
  bool valid = false;

  StartupSet() {
    CPU_ZERO(&set);
    valid = sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0;
  }
};

// Read during static initialisation, before main() and so before anything
// binds a thread.
const StartupSet g_startup;

}  // namespace

int LogicalProcessorCount() {
  return g_startup.valid ? CPU_COUNT(&g_startup.set) : 1;
}

void BindCurrentThreadToFirstProcessor() {
  if (!g_startup.valid) return;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    // If the process may run on processors 4 and 5, this binds to 4.
    if (CPU_ISSET(cpu, &g_startup.set)) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      (void)pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
      return;
    }
  }
}

bool SetStartupProcessorsOnAttr(void* pthread_attr) {
#if KELVRANE_HAVE_PTHREAD_ATTR_SETAFFINITY
  if (!g_startup.valid) return false;
  return pthread_attr_setaffinity_np(static_cast<pthread_attr_t*>(pthread_attr),
                                     sizeof(g_startup.set), &g_startup.set) == 0;
#else
  (void)pthread_attr;
  return false;
#endif
}

// Takes the address of a pthread_t, not the pthread_t itself.
void SetStartupProcessorsOnThread(void* pthread) {
  if (!g_startup.valid) return;
  (void)pthread_setaffinity_np(*static_cast<pthread_t*>(pthread), sizeof(g_startup.set),
                               &g_startup.set);
}

}  // namespace kelvrane
