/*
 * Builds JSON by appending to one string, with no tree and no check of the nesting. The flag
 * m_needComma carries the state from call to call: a value first lets Separate place the comma
 * that may be due, then leaves the flag set for its next sibling. The caller pairs Begin with End
 * and writes a Key before each member's value.
 */
#include "cli/json.h"

#include <cmath>
#include <cstdio>

namespace kelvrane {

void JsonWriter::Separate() {
  if (m_needComma) m_text += ',';
  m_needComma = true;
}

JsonWriter& JsonWriter::Open(char c) {
  Separate();
  m_text += c;
  // The first element takes no comma.
  m_needComma = false;
  return *this;
}

JsonWriter& JsonWriter::Close(char c) {
  m_text += c;
  // A closed container, even an empty one, is a value that a sibling may follow.
  m_needComma = true;
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  String(key);
  m_text += ':';
  // The value belongs right after the colon.
  m_needComma = false;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view utf8) {
  Separate();
  m_text += '"';
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // C1 controls (U+0080..U+009F, C2 80..C2 9F in UTF-8) are legal in JSON
    // strings but act on a terminal that shows them: escape them too.
    if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F &&
        static_cast<unsigned char>(utf8[i + 1]) >= 0x80) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(utf8[++i]));
      m_text += escape;
      continue;
    }
    switch (c) {
      case '"':
        m_text += "\\\"";
        break;
      case '\\':
        m_text += "\\\\";
        break;
      case '\n':
        m_text += "\\n";
        break;
      case '\r':
        m_text += "\\r";
        break;
      case '\t':
        m_text += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          m_text += escape;
        } else {
          m_text += static_cast<char>(c);
        }
    }
  }
  m_text += '"';
  return *this;
}

JsonWriter& JsonWriter::Int(int64_t value) {
  Separate();
  m_text += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Double(double value, int decimals) {
  // Checked before Separate, since Null places the comma itself.
  if (!std::isfinite(value)) return Null();
  Separate();
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  m_text += text;
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  Separate();
  m_text += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null() {
  Separate();
  m_text += "null";
  return *this;
}

}  // namespace kelvrane
