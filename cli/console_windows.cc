#include <windows.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "cli/console.h"
#include "common/wide_path.h"

namespace kelvrane {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(Utf8Path(wide[i]));
  LocalFree(wide);
  return args;
}

void PrepareConsoleOutput() { SetConsoleOutputCP(CP_UTF8); }

bool StderrIsTerminal() {
  // _isatty is also true for the NUL device; a console answers GetConsoleMode.
  DWORD mode = 0;
  return _isatty(_fileno(stderr)) != 0 && GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace kelvrane
