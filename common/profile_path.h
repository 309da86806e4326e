// Where the profile lies on this operating system, and the place an earlier
// version of the program kept it. One implementation per system
// (profile_path_posix.cc, profile_path_windows.cc), chosen by the build.
#ifndef KELVRANE_COMMON_PROFILE_PATH_H_
#define KELVRANE_COMMON_PROFILE_PATH_H_

#include <optional>
#include <string>
#include <string_view>

#include "common/cstring.h"

namespace kelvrane {

// Why ProfileFilePath() found no place: the variables it reads here.
extern const char kProfileNoPathText[];

// The value of `key` in `section` from the earlier place of the profile at
// `path` (only when `path` is this system's ProfileFilePath()), or nothing
// when there is no earlier place or it holds no such key. Read only while the
// profile at `path` does not exist yet; the earlier place is never written.
std::optional<CString> ReadEarlierProfileValue(const std::string& path, std::u16string_view section,
                                               std::u16string_view key);

}  // namespace kelvrane

#endif  // KELVRANE_COMMON_PROFILE_PATH_H_
