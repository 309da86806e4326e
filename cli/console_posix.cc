#include <unistd.h>

#include "cli/console.h"

namespace kelvrane {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

void PrepareConsoleOutput() {}  // terminals here take UTF-8 as it is

void WriteText(std::FILE* stream, std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace kelvrane
