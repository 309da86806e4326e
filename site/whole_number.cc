/*
 * Reads decimal text strictly, checking its length first, then each character, then the range, and
 * gives nothing at the first failure.
 */
#include "site/whole_number.h"

#include <algorithm>

namespace kelvrane::site {

std::optional<int64_t> ParseWholeNumber(std::string_view text, int64_t min, int64_t max,
                                        size_t max_digits) {
  // Leading zeros count as digits here.
  if (text.empty() || text.size() > std::min(max_digits, kMaxWholeNumberDigits)) {
    return std::nullopt;
  }
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

}  // namespace kelvrane::site
