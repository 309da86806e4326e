#include <windows.h>

#include <atomic>
#include <csignal>

#include "cli/signals.h"

namespace kelvrane {
namespace {

std::atomic<int> g_stop_signal{0};

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  int signal_number = 0;
  switch (event) {
    case CTRL_C_EVENT: signal_number = SIGINT; break;
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT: signal_number = SIGTERM; break;
    default: return FALSE;
  }
  // The first request is ours to honour; a second of the same kind goes on
  // to the default handler, so an impatient second Ctrl-C still ends the
  // program.
  int expected = 0;
  if (g_stop_signal.compare_exchange_strong(expected, signal_number)) return TRUE;
  return expected == signal_number ? FALSE : TRUE;
}

}  // namespace

void InstallStopRequestHandlers() { SetConsoleCtrlHandler(&OnConsoleEvent, TRUE); }

int StopRequestSignal() { return g_stop_signal.load(); }

}  // namespace kelvrane
