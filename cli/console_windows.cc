#include <windows.h>

#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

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

// The console's code page stays the user's: text reaches a console wide.
void PrepareConsoleOutput() {}

void WriteText(std::FILE* stream, std::string_view utf8) {
  const HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (utf8.empty() || handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(handle, &mode)) {
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    return;
  }
  std::fflush(stream);  // anything the C library still holds comes first
  const int size = static_cast<int>(utf8.size());
  const int wide_size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(wide_size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), wide_size);
  const wchar_t* next = wide.data();
  DWORD left = static_cast<DWORD>(wide.size());
  while (left > 0) {
    DWORD written = 0;
    // Older consoles take at most some 64 KB per call.
    if (!WriteConsoleW(handle, next, left < 8192 ? left : 8192, &written, nullptr) || written == 0)
      return;
    next += written;
    left -= written;
  }
}

bool StderrIsTerminal() {
  // _isatty is also true for the NUL device; a console answers GetConsoleMode.
  DWORD mode = 0;
  return _isatty(_fileno(stderr)) != 0 &&
         GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace kelvrane
