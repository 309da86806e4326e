// The terminal kelvrane-cli writes to. One implementation per operating
// system (console_posix.cc, console_windows.cc), chosen by the build.
#ifndef KELVRANE_CLI_CONSOLE_H_
#define KELVRANE_CLI_CONSOLE_H_

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace kelvrane {

// The program's arguments after its name, in UTF-8 (Windows hands main() its
// arguments in the ANSI code page, which can't hold every handle name).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Makes the console show the program's UTF-8 output as text (Japanese
// included). Call once, before the first output.
void PrepareConsoleOutput();

// Writes UTF-8 text to `stream` (stdout or stderr). A console is given the
// text itself, whatever its code page, which is never changed (on Windows
// through the console's wide-character call); a file or pipe gets the UTF-8
// bytes. Errors show in ferror(stream) as with the C library's own writes.
void WriteText(std::FILE* stream, std::string_view utf8);

// The format checks of the C library's printf in use: MinGW's names whose
// (GNU's, which knows %zu, in C++), else the compiler's own.
#ifdef __MINGW_PRINTF_FORMAT
#define KELVRANE_PRINTF_FORMAT __MINGW_PRINTF_FORMAT
#else
#define KELVRANE_PRINTF_FORMAT printf
#endif

// printf's formatting, written through WriteText.
[[gnu::format(KELVRANE_PRINTF_FORMAT, 1, 2)]] void PrintOut(const char* format, ...);
[[gnu::format(KELVRANE_PRINTF_FORMAT, 1, 2)]] void PrintErr(const char* format, ...);

// True when standard error goes to a terminal (where progress may be drawn).
bool StderrIsTerminal();

}  // namespace kelvrane

#endif  // KELVRANE_CLI_CONSOLE_H_
