#include <windows.h>

#include <atomic>
#include <csignal>

#include "cli/signals.h"

namespace kelvrane {
namespace {

std::atomic<int> g_stop_signal{0};

// Set once the program printed what the stop leaves. Made before the
// handler is installed; never closed (it lives as long as the process).
HANDLE g_stop_handled = nullptr;

// Windows ends the process 5 s after a close request reached the handler.
constexpr DWORD kCloseGraceMs = 4500;

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  int signal_number = 0;
  switch (event) {
    case CTRL_C_EVENT:
      signal_number = SIGINT;
      break;
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      signal_number = SIGTERM;
      break;
    default:
      return FALSE;
  }
  // The first request is ours to honour; a second of the same kind goes on
  // to the default handler, so an impatient second Ctrl-C still ends the
  // program.
  int expected = 0;
  if (g_stop_signal.compare_exchange_strong(expected, signal_number)) {
    // The process ends when this returns: the runs are printed meanwhile.
    if (event == CTRL_CLOSE_EVENT && g_stop_handled != nullptr)
      WaitForSingleObject(g_stop_handled, kCloseGraceMs);
    return TRUE;
  }
  return expected == signal_number ? FALSE : TRUE;
}

}  // namespace

void InstallStopRequestHandlers() {
  if (g_stop_handled == nullptr) g_stop_handled = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

void StopRequestHandled() {
  if (g_stop_handled != nullptr) SetEvent(g_stop_handled);
}

int StopRequestSignal() { return g_stop_signal.load(); }

}  // namespace kelvrane
