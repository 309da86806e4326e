/*
 * Maps SIGINT and SIGTERM to their names; other numbers, 0 included, yield "a signal".
 */
#include "cli/signals.h"

#include <csignal>

namespace kelvrane {

const char* StopSignalName(int signal_number) {
  switch (signal_number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    default:
      return "a signal";
  }
}

}  // namespace kelvrane
