#include <unistd.h>

#include "cli/console.h"

namespace kelvrane {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

void PrepareConsoleOutput() {}  // terminals here take UTF-8 as it is

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace kelvrane
