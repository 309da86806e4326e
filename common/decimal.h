// Reading a typed whole number, as the window's integer fields and the
// command line both do.
#ifndef KELVRANE_COMMON_DECIMAL_H_
#define KELVRANE_COMMON_DECIMAL_H_

#include <cstdint>

#include "common/cstring.h"

namespace kelvrane {

// Optional blanks (space, tab), an optional sign, decimal digits, optional
// blanks, nothing else. False, leaving *value alone, for anything that is no
// 32-bit integer: no digits, other characters (full-width digits, "0x10",
// "1.5" included) or a value outside int32.
bool ParseDecimalInt32(const CString& text, int32_t* value);

}  // namespace kelvrane

#endif  // KELVRANE_COMMON_DECIMAL_H_
