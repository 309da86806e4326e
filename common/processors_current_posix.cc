/*
 * Reads the affinity mask once into a list before main() and hands out copies of it; the current
 * processor and binding go straight to the system.
 */
#include <pthread.h>
#include <sched.h>

#include "common/processors_current.h"

namespace kelvrane {
namespace {

// Read during static initialisation, before main() and so before anything
// binds a thread.
const std::vector<int> g_startup_processors = [] {
  std::vector<int> numbers;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return numbers;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) numbers.push_back(cpu);
  }
  return numbers;
}();

}  // namespace

int CurrentProcessorNumber() { return sched_getcpu(); }

std::vector<int> ProcessProcessorNumbers() { return g_startup_processors; }

bool BindCurrentThreadToProcessor(int processor) {
  // CPU_SET does not report a number outside the fixed-size set, so such a number is refused
  // before it reaches the macro.
  if (processor < 0 || processor >= CPU_SETSIZE) return false;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(processor, &one);
  return pthread_setaffinity_np(pthread_self(), sizeof(one), &one) == 0;
}

}  // namespace kelvrane
