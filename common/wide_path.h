// UTF-8 paths as the wide-character file functions of Windows take them.
#ifndef KELVRANE_COMMON_WIDE_PATH_H_
#define KELVRANE_COMMON_WIDE_PATH_H_

#include <string>
#include <string_view>

#include "common/utf.h"

namespace kelvrane {

// wchar_t is UTF-16 on Windows, where this is used.
inline std::wstring WidePath(std::string_view utf8) {
  const CString text = FromUtf8(utf8);
  return std::wstring(text.begin(), text.end());
}

inline std::string Utf8Path(std::wstring_view wide) {
  return ToUtf8(std::u16string(wide.begin(), wide.end()));
}

}  // namespace kelvrane

#endif  // KELVRANE_COMMON_WIDE_PATH_H_
