/*
 * Reads the start of a regular file through one descriptor, looping until the buffer is full or
 * the file ends.
 */
#include "common/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kelvrane {

FileReadStatus ReadFileHead(const std::string& path, size_t max_bytes, std::string* text,
                            bool* truncated) {
  // O_NONBLOCK keeps the open from waiting on a pipe that has no writer.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? FileReadStatus::kMissing : FileReadStatus::kFailed;
  struct stat info {};
  // Checks the open descriptor, not the path, so the file examined is the one read.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return FileReadStatus::kFailed;
  }
  // One byte more than asked for tells whether the file goes on.
  text->assign(max_bytes + 1, '\0');
  size_t length = 0;
  bool failed = false;
  while (length < text->size()) {
    const ssize_t n = read(fd, text->data() + length, text->size() - length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    length += static_cast<size_t>(n);
  }
  close(fd);
  if (failed) return FileReadStatus::kFailed;
  // With max_bytes 10, reading 11 bytes means truncated, and the extra byte is dropped.
  if (truncated != nullptr) *truncated = length > max_bytes;
  text->resize(length > max_bytes ? max_bytes : length);
  return FileReadStatus::kRead;
}

}  // namespace kelvrane
