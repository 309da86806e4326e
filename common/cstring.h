// The program's text type.
//
// Every text that Kelvrane shows, stores or sends is UTF-16 with value
// semantics. A "character" wherever the program counts one (the 32-character
// handle name, for instance) is one UTF-16 code unit.
#ifndef KELVRANE_COMMON_CSTRING_H_
#define KELVRANE_COMMON_CSTRING_H_

#include <string>

namespace kelvrane {

using CString = std::u16string;

}  // namespace kelvrane

#endif  // KELVRANE_COMMON_CSTRING_H_
