/*
 * Formats printf-style text into a string of exactly the needed size and hands it to WriteText, so
 * formatted output reaches a console, file or pipe the same way as plain text.
 */
#include "cli/console.h"

#include <cstdarg>

namespace kelvrane {
namespace {

void PrintFormatted(std::FILE* stream, const char* format, std::va_list args) {
  // Measuring uses up an argument list, so the first pass works on a copy.
  std::va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0) return;
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.pop_back();
  WriteText(stream, text);
}

}  // namespace

void PrintOut(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  PrintFormatted(stdout, format, args);
  va_end(args);
}

void PrintErr(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  PrintFormatted(stderr, format, args);
  va_end(args);
}

}  // namespace kelvrane
