#include <windows.h>

#include <atomic>
#include <string>

#include "common/file_replace.h"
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
    if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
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

// A new, empty file beside the target whose name no one else uses.
HANDLE CreateTemporaryBeside(const std::wstring& target, std::wstring* temp) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = target + L"." + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(counter++) + L".tmp";
    const HANDLE file = CreateFileW(temp->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

ReplaceStatus ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
  const std::wstring target = WidePath(path);
  if (target.empty()) return ReplaceStatus::kFailed;

  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists) {
    // A link would be replaced by a plain file: where to write is unclear.
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0) {
      return ReplaceStatus::kNotRegular;
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return ReplaceStatus::kReadOnly;
    const HANDLE file = CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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
    // ReplaceFileW keeps the old file's attributes and permissions; where it
    // can't (another volume's file system, say) a replacing move still swaps
    // the file whole.
    ok = (exists && ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                                 nullptr)) ||
         MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  }
  if (!ok) {
    DeleteFileW(temp.c_str());
    return ReplaceStatus::kFailed;
  }
  return ReplaceStatus::kReplaced;
}

}  // namespace kelvrane
