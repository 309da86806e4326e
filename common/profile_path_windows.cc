#include <windows.h>

#include <cstdlib>
#include <string>

#include "common/profile.h"
#include "common/profile_path.h"
#include "common/wide_path.h"

namespace kelvrane {

const char kProfileNoPathText[] = "APPDATA names no folder for the profile";

std::string ProfileFilePath() {
  // The user's roaming application data: the Windows folder, where earlier
  // versions kept the profile, is not writable for normal users.
  const wchar_t* appdata = _wgetenv(L"APPDATA");
  if (appdata == nullptr || appdata[0] == L'\0') return {};
  std::wstring folder = appdata;
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return Utf8Path(folder + L"\\kelvrane\\kelvrane.INI");
}

std::optional<CString> ReadEarlierProfileValue(const std::string& path, std::u16string_view section,
                                               std::u16string_view key) {
  if (path.empty() || path != ProfileFilePath()) return std::nullopt;
  wchar_t windows[MAX_PATH + 1] = {};
  const UINT length = GetWindowsDirectoryW(windows, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return std::nullopt;
  const std::wstring earlier = std::wstring(windows, length) + L"\\kelvrane.INI";
  if (GetFileAttributesW(earlier.c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  const std::wstring wide_section(section.begin(), section.end());
  const std::wstring wide_key(key.begin(), key.end());
  // A default no stored value can equal tells a missing key from any value.
  constexpr wchar_t kAbsent[] = L"\x1\x2\x3";
  wchar_t value[1024] = {};
  GetPrivateProfileStringW(wide_section.c_str(), wide_key.c_str(), kAbsent, value, 1024, earlier.c_str());
  const std::wstring read = value;
  if (read == kAbsent) return std::nullopt;
  return CString(read.begin(), read.end());
}

}  // namespace kelvrane
