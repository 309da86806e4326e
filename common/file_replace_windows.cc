#include <windows.h>

#include <atomic>
#include <string>

#include "common/file_replace.h"
#include "common/file_swap_windows.h"
#include "common/wide_path.h"

namespace kelvrane {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Creates the folders of `folder` that are missing, from the top down.
bool CreateFolders(const std::wstring& folder) {
  for (size_t i = 1; i <= folder.size(); ++i) {
    if (i < folder.size() && !IsSeparator(folder[i])) continue;
    const std::wstring part = folder.substr(0, i);
    if (part.empty() || part.back() == L':') continue;  // a drive: "C:"
    if (part.size() == 2 && IsSeparator(part[0]) && IsSeparator(part[1])) continue;  // "\\server"
    const DWORD attributes = GetFileAttributesW(part.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
      continue;
    }
    if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      return false;
  }
  return true;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// A name beside the target that this process has not used yet.
std::wstring NameBeside(const std::wstring& target, const wchar_t* suffix) {
  static std::atomic<unsigned> counter{0};
  return target + L"." + std::to_wstring(GetCurrentProcessId()) + L"." +
         std::to_wstring(counter++) + suffix;
}

// A new, empty file beside the target whose name no one else uses.
HANDLE CreateTemporaryBeside(const std::wstring& target, std::wstring* temp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = NameBeside(target, L".tmp");
    const HANDLE file = CreateFileW(temp->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Another program (antivirus, the indexer, a backup tool) has the file open
// for a moment.
bool HeldByAnotherProgram(uint32_t error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_ACCESS_DENIED;
}

// The file system can't replace in place (some network shares): a replacing
// move is the way left.
bool ReplaceUnsupported(uint32_t error) {
  return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
         error == ERROR_INVALID_PARAMETER;
}

constexpr int kReplaceAttempts = 10;
constexpr DWORD kReplaceRetryMs = 50;

}  // namespace

uint32_t SystemReplaceFile(const std::wstring& target, const std::wstring& replacement,
                           const std::wstring& backup) {
  if (ReplaceFileW(target.c_str(), replacement.c_str(), backup.c_str(),
                   REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    return 0;
  }
  const DWORD error = GetLastError();
  return error != 0 ? error : ERROR_GEN_FAILURE;
}

uint32_t SwapInReplacement(const std::wstring& target, const std::wstring& replacement,
                           const ReplaceFileCall& replace) {
  const std::wstring backup = NameBeside(target, L".bak");
  uint32_t error = 0;
  for (int attempt = 0; attempt < kReplaceAttempts; ++attempt) {
    if (attempt > 0) Sleep(kReplaceRetryMs);
    error = replace(target, replacement, backup);
    if (error == 0 && Exists(target)) {
      DeleteFileW(backup.c_str());
      return 0;
    }
    if (error == 0) error = ERROR_FILE_NOT_FOUND;
    // The old file may have been moved to the backup name and left there.
    if (!Exists(target) && Exists(backup))
      MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!Exists(target)) return error;  // the backup stays: the one copy of the old file
    DeleteFileW(backup.c_str());
    if (!HeldByAnotherProgram(error)) break;
  }
  if (ReplaceUnsupported(error) &&
      MoveFileExW(replacement.c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  return error;
}

ReplaceStatus ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
  const std::wstring target = WidePath(path);
  if (target.empty()) return ReplaceStatus::kFailed;

  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists) {
    // A link would be replaced by a plain file: where to write is unclear.
    if ((attributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0) {
      return ReplaceStatus::kNotRegular;
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return ReplaceStatus::kReadOnly;
    const HANDLE file =
        CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      BY_HANDLE_FILE_INFORMATION info{};
      const bool linked = GetFileInformationByHandle(file, &info) && info.nNumberOfLinks > 1;
      CloseHandle(file);
      if (linked) return ReplaceStatus::kHardLinked;
    }
  } else {
    size_t end = target.size();
    while (end > 0 && !IsSeparator(target[end - 1])) --end;
    if (end > 1 && !CreateFolders(target.substr(0, end - 1))) return ReplaceStatus::kFailed;
  }

  std::wstring temp;
  const HANDLE file = CreateTemporaryBeside(target, &temp);
  if (file == INVALID_HANDLE_VALUE) return ReplaceStatus::kFailed;
  bool ok = WriteAll(file, bytes) && FlushFileBuffers(file);
  CloseHandle(file);
  if (ok) {
    // ReplaceFileW keeps the old file's attributes and permissions; a new
    // file is simply moved into place.
    ok = exists ? SwapInReplacement(target, temp, &SystemReplaceFile) == 0
                : MoveFileExW(temp.c_str(), target.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  }
  if (!ok) {
    DeleteFileW(temp.c_str());
    return ReplaceStatus::kFailed;
  }
  return ReplaceStatus::kReplaced;
}

}  // namespace kelvrane
