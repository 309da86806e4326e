// Reading small files that come from outside the program (the profile,
// os-release): capped in size, regular files only, never blocking on a pipe.
#ifndef KELVRANE_COMMON_FILE_READ_H_
#define KELVRANE_COMMON_FILE_READ_H_

#include <cstddef>
#include <string>

namespace kelvrane {

enum class FileReadStatus { kRead, kMissing, kFailed };

// Reads at most `max_bytes` bytes of the regular file at `path` into *text.
// *truncated (when given) tells whether the file holds more than that.
// kMissing when there is no such file; kFailed when it can't be opened or
// read, or is no regular file (*text is then unspecified).
FileReadStatus ReadFileHead(const std::string& path, size_t max_bytes, std::string* text,
                            bool* truncated = nullptr);

}  // namespace kelvrane

#endif  // KELVRANE_COMMON_FILE_READ_H_
