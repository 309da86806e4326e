// Stopping kelvrane-cli from the terminal (Ctrl-C) or a service manager: the
// request is recorded and the program stops at its next poll, so a run's
// workers are joined and the runs already completed are still printed.
#ifndef KELVRANE_CLI_SIGNALS_H_
#define KELVRANE_CLI_SIGNALS_H_

namespace kelvrane {

// Records interrupt and termination requests from now on. A second request
// of the same kind ends the program at once, as if nothing were installed.
void InstallStopRequestHandlers();

// 0 while no request came, else the signal's number (SIGINT, SIGTERM).
int StopRequestSignal();

// The exit status that reports the stop: 128 + the signal's number.
inline int ExitStatusForStopSignal(int signal_number) { return 128 + signal_number; }

// The signal's usual name ("SIGINT"), for messages.
const char* StopSignalName(int signal_number);

}  // namespace kelvrane

#endif  // KELVRANE_CLI_SIGNALS_H_
