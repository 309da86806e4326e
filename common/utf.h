// Conversions between CString (UTF-16) and the 8-bit texts of the outside
// world: UTF-8 for terminals, files and URLs, Latin-1 for the processor's own
// byte texts.
//
// None of these throws or fails: ill-formed input (an unpaired surrogate, a
// broken UTF-8 sequence) becomes U+FFFD, so a damaged file or name can never
// stop the program.
#ifndef KELVRANE_COMMON_UTF_H_
#define KELVRANE_COMMON_UTF_H_

#include <string>
#include <string_view>

#include "common/cstring.h"

namespace kelvrane {

std::string ToUtf8(std::u16string_view text);
CString FromUtf8(std::string_view bytes);

// Each byte becomes the code unit of the same value (ISO-8859-1). For the
// ASCII that processors and build settings hold this equals any ANSI code
// page's conversion, and it never loses a byte.
CString WidenLatin1(std::string_view bytes);

}  // namespace kelvrane

#endif  // KELVRANE_COMMON_UTF_H_
