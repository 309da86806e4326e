// The terminal kelvrane-cli writes to. One implementation per operating
// system (console_posix.cc, console_windows.cc), chosen by the build.
#ifndef KELVRANE_CLI_CONSOLE_H_
#define KELVRANE_CLI_CONSOLE_H_

#include <string>
#include <vector>

namespace kelvrane {

// The program's arguments after its name, in UTF-8 (Windows hands main() its
// arguments in the ANSI code page, which can't hold every handle name).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Makes the console show the program's UTF-8 output as text (Japanese
// included). Call once, before the first output.
void PrepareConsoleOutput();

// True when standard error goes to a terminal (where progress may be drawn).
bool StderrIsTerminal();

}  // namespace kelvrane

#endif  // KELVRANE_CLI_CONSOLE_H_
