// Whole numbers as the site reads them from a query, a form or its command
// line: decimal digits and nothing else (no sign, blank, "+" or "0x"), so
// that a value has one reading whichever reader meets it.
#ifndef KELVRANE_SITE_WHOLE_NUMBER_H_
#define KELVRANE_SITE_WHOLE_NUMBER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvrane::site {

// Any number of this many digits fits in int64_t.
inline constexpr size_t kMaxWholeNumberDigits = 18;

// The number `text` writes when it is 1 to `max_digits` digits (at most
// kMaxWholeNumberDigits) and lies in [min, max]; nothing otherwise.
std::optional<int64_t> ParseWholeNumber(std::string_view text, int64_t min, int64_t max,
                                        size_t max_digits = kMaxWholeNumberDigits);

}  // namespace kelvrane::site

#endif  // KELVRANE_SITE_WHOLE_NUMBER_H_
