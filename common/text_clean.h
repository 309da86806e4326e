// Texts that come from outside the program (the processor's brand bytes, the
// operating system's files) reach terminals, the window and URLs. A control
// character in them would act instead of showing: an escape sequence retitles
// or clears the terminal, a line break splits a line of output.
#ifndef KELVRANE_COMMON_TEXT_CLEAN_H_
#define KELVRANE_COMMON_TEXT_CLEAN_H_

#include <string_view>

#include "common/cstring.h"

namespace kelvrane {

// `text` without its C0 controls (U+0000..U+001F), DEL and C1 controls
// (U+0080..U+009F). Everything else, blanks included, stays where it was.
CString WithoutControlCharacters(std::u16string_view text);

}  // namespace kelvrane

#endif  // KELVRANE_COMMON_TEXT_CLEAN_H_
