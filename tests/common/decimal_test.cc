/*
 * Runs ParseDecimalInt32 over a table of accepted and refused texts: blanks around the number and
 * one sign pass, while overflow, inner blanks, full-width digits, hexadecimal and fractions fail.
 */
#include "common/decimal.h"

#include <gtest/gtest.h>

namespace kelvrane {
namespace {

TEST(ParseDecimalInt32, ReadsWhatATypedIntegerMayBe) {
  const struct {
    const char16_t* text;
    bool ok;
    int32_t value;
  } kCases[] = {
      {u"4", true, 4},
      {u"  12 ", true, 12},
      {u"\t-3", true, -3},
      {u"+7", true, 7},
      {u"-1", true, -1},
      {u"0", true, 0},
      {u"2147483647", true, INT32_MAX},
      {u"-2147483648", true, INT32_MIN},
      {u"2147483648", false, 0},
      {u"99999999999999999999", false, 0},
      {u"", false, 0},
      {u" ", false, 0},
      {u"-", false, 0},
      {u"+", false, 0},
      {u"4x", false, 0},
      {u"x4", false, 0},
      {u"1 2", false, 0},
      {u"４", false, 0},
      {u"0x10", false, 0},
      {u"1.5", false, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - kCases));
    // A value no case expects: a refused text such as 2147483648 must leave it at -99, not at 0 or
    // a clamped limit.
    int32_t value = -99;
    EXPECT_EQ(ParseDecimalInt32(c.text, &value), c.ok);
    EXPECT_EQ(value, c.ok ? c.value : -99);
  }
}

}  // namespace
}  // namespace kelvrane
