#include "platform/dialog_units.h"

#include <cstdint>

namespace kelvrane {

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const int64_t product = static_cast<int64_t>(number) * numerator;
  const bool negative = (product < 0) != (denominator < 0);
  const int64_t abs_product = product < 0 ? -product : product;
  const int64_t abs_denominator =
      denominator < 0 ? -static_cast<int64_t>(denominator) : denominator;
  const int64_t quotient = (abs_product * 2 + abs_denominator) / (abs_denominator * 2);
  return static_cast<int>(negative ? -quotient : quotient);
}

}  // namespace kelvrane
