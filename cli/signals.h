// Stopping kelvrane-cli from the terminal (Ctrl-C) or a service manager: the
// request is recorded and the program stops at its next poll, so a run's
// workers are joined and the runs already completed are still printed.
#ifndef KELVRANE_CLI_SIGNALS_H_
#define KELVRANE_CLI_SIGNALS_H_

namespace kelvrane {

// Records interrupt and termination requests from now on. A second request
// of the same kind ends the program at once, as if nothing were installed.
void InstallStopRequestHandlers();

// Says that the program has printed what a stop request leaves (the runs
// already completed). Closing the console window on Windows ends the program
// as soon as the request's handler returns, so that handler waits for this,
// within the few seconds the system allows. Elsewhere it does nothing.
void StopRequestHandled();

// 0 while no request came, else the signal's number (SIGINT, SIGTERM).
int StopRequestSignal();

// The exit status that reports the stop: 128 + the signal's number.
inline int ExitStatusForStopSignal(int signal_number) { return 128 + signal_number; }

// The signal's usual name ("SIGINT"), for messages.
const char* StopSignalName(int signal_number);

}  // namespace kelvrane

#endif  // KELVRANE_CLI_SIGNALS_H_
