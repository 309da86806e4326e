/*
 * Filters UTF-16 text unit by unit; surrogates pass, so pairs stay whole.
 */
#include "common/text_clean.h"

namespace kelvrane {

CString WithoutControlCharacters(std::u16string_view text) {
  CString out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) continue;
    out += c;
  }
  return out;
}

}  // namespace kelvrane
