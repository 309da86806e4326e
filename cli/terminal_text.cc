#include "cli/terminal_text.h"

#include <cstdint>
#include <cstdio>

namespace kelvrane {
namespace {

void AppendEscape(std::string* out, const char* format, unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, format, value);
  *out += text;
}

// The length of the well-formed UTF-8 sequence at the start of `s` (with its
// code point in *code_point), or 0 when it is not one: stray continuation
// bytes, truncated sequences, overlong forms, surrogates, beyond U+10FFFF.
size_t Utf8SequenceLength(std::string_view s, uint32_t* code_point) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  size_t length;
  uint32_t cp;
  uint32_t min;
  if (lead < 0x80) {
    *code_point = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  *code_point = cp;
  return length;
}

}  // namespace

std::string TerminalSafe(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    uint32_t cp = 0;
    const size_t length = Utf8SequenceLength(bytes, &cp);
    if (length == 0) {
      AppendEscape(&out, "\\x%02X", static_cast<unsigned char>(bytes[0]));
      bytes.remove_prefix(1);
      continue;
    }
    if (cp < 0x20 || cp == 0x7F) {
      AppendEscape(&out, "\\x%02X", cp);
    } else if (cp >= 0x80 && cp <= 0x9F) {
      AppendEscape(&out, "\\u%04X", cp);
    } else {
      out.append(bytes.substr(0, length));
    }
    bytes.remove_prefix(length);
  }
  return out;
}

}  // namespace kelvrane
