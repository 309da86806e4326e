/*
 * Checks that ParseWholeNumber accepts plain digits within the given bounds and length, and
 * answers anything else with an empty optional instead of a number.
 */
#include "site/whole_number.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvrane::site {
namespace {

TEST(WholeNumberTest, DigitsOnlyWithinBoundsAndLength) {
  struct Case {
    std::string text;
    int64_t min, max;
    // Limits the length of the text independently of max: 1000000000000 is far below INT64_MAX,
    // yet fails with 12 digits allowed.
    size_t max_digits;
    std::optional<int64_t> value;
  };
  const Case cases[] = {
      {"0", 0, 10, 18, 0},
      {"007", 0, 10, 18, 7},
      {"10", 0, 10, 18, 10},
      {"11", 0, 10, 18, std::nullopt},  // above max
      {"0", 1, 10, 18, std::nullopt},   // below min
      {"", 0, 10, 18, std::nullopt},
      {"-1", -5, 10, 18, std::nullopt},  // no sign, even where negatives are allowed
      {"+1", 0, 10, 18, std::nullopt},
      {" 1", 0, 10, 18, std::nullopt},
      {"1 ", 0, 10, 18, std::nullopt},
      {"0x1", 0, 10, 18, std::nullopt},
      {"1e3", 0, 10000, 18, std::nullopt},
      {"999999999999", 0, INT64_MAX, 12, 999999999999},
      {"1000000000000", 0, INT64_MAX, 12, std::nullopt},  // thirteen digits
      {"999999999999999999", 0, INT64_MAX, 18, 999999999999999999},
      {"9223372036854775807", 0, INT64_MAX, 19, std::nullopt},  // never past 18 digits
  };
  for (const Case& c : cases) {
    // The quotes make blanks at either end and the empty text visible in a failure message.
    SCOPED_TRACE("\"" + c.text + "\"");
    EXPECT_EQ(ParseWholeNumber(c.text, c.min, c.max, c.max_digits), c.value);
  }
}

}  // namespace
}  // namespace kelvrane::site
