/*
 * Walks the text once with a single index, each stage moving it past what it accepts, so the text
 * is valid only if the index ends at its size.
 */
#include "common/decimal.h"

namespace kelvrane {

bool ParseDecimalInt32(const CString& text, int32_t* value) {
  auto is_blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  const size_t digits_begin = i;
  int64_t magnitude = 0;
  while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
    magnitude = magnitude * 10 + (text[i] - u'0');
    // Checked at each digit, so the 64-bit product can't overflow. 2147483648 itself passes here
    // because "-2147483648" is valid; without the minus sign the final range check refuses it.
    if (magnitude > int64_t{1} << 31) return false;
    ++i;
  }
  if (i == digits_begin) return false;
  while (i < text.size() && is_blank(text[i])) ++i;
  if (i != text.size()) return false;
  const int64_t result = negative ? -magnitude : magnitude;
  if (result > INT32_MAX || result < INT32_MIN) return false;
  *value = static_cast<int32_t>(result);
  return true;
}

}  // namespace kelvrane
