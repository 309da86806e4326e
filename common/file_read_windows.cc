/*
 * Reads the start of a disk file through a Win32 handle, looping until the buffer is full or the
 * file ends, and closes the handle on success and failure alike.
 */
#include <windows.h>

#include "common/file_read.h"
#include "common/wide_path.h"

namespace kelvrane {

FileReadStatus ReadFileHead(const std::string& path, size_t max_bytes, std::string* text,
                            bool* truncated) {
  // Others may go on reading, writing or replacing the file meanwhile.
  const HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD err = GetLastError();
    // A missing folder on the way counts as a missing file.
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? FileReadStatus::kMissing
                                                                      : FileReadStatus::kFailed;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  // The file type rules out pipes and consoles before any read could block on them.
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(file);
    return FileReadStatus::kFailed;
  }
  // One byte more than asked for tells whether the file goes on.
  text->assign(max_bytes + 1, '\0');
  size_t length = 0;
  bool failed = false;
  while (length < text->size()) {
    // ReadFile takes a 32-bit count, so each request is capped at 1 GiB and the loop fetches the
    // rest.
    const size_t want = text->size() - length;
    DWORD got = 0;
    if (!ReadFile(file, text->data() + length,
                  want > 0x40000000 ? 0x40000000 : static_cast<DWORD>(want), &got, nullptr)) {
      failed = true;
      break;
    }
    // A successful read of zero bytes marks the end of the file.
    if (got == 0) break;
    length += got;
  }
  CloseHandle(file);
  if (failed) return FileReadStatus::kFailed;
  // A file of exactly max_bytes is not truncated; only the extra byte shows that more follows.
  if (truncated != nullptr) *truncated = length > max_bytes;
  text->resize(length > max_bytes ? max_bytes : length);
  return FileReadStatus::kRead;
}

}  // namespace kelvrane
