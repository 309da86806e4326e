#include <signal.h>

#include <atomic>

#include "cli/signals.h"

namespace kelvrane {
namespace {

std::atomic<int> g_stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

void OnStopSignal(int signal_number) { g_stop_signal.store(signal_number); }

}  // namespace

void InstallStopRequestHandlers() {
  struct sigaction action {};
  action.sa_handler = &OnStopSignal;
  sigemptyset(&action.sa_mask);
  // The first request is ours to honour; the handler then reverts to the
  // default, so an impatient second Ctrl-C still ends the program.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void StopRequestHandled() {}  // a signal's handler has returned long before

int StopRequestSignal() { return g_stop_signal.load(); }

}  // namespace kelvrane
