#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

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

namespace {

// Where earlier versions kept the profile, the likelier first: since Vista a
// standard user's writes to the Windows folder went to the user's
// VirtualStore, and a program with a manifest (this one) no longer sees them
// there, so that copy is the one the user last saved.
std::vector<std::wstring> EarlierProfilePlaces() {
  std::vector<std::wstring> places;
  wchar_t windows[MAX_PATH + 1] = {};
  const UINT length = GetWindowsDirectoryW(windows, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return places;
  const std::wstring folder(windows, length);
  const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
  // "C:\Windows" is kept as "VirtualStore\Windows": the path without its drive.
  if (local != nullptr && local[0] != L'\0' && folder.size() > 2 && folder[1] == L':') {
    places.push_back(std::wstring(local) + L"\\VirtualStore" + folder.substr(2) +
                     L"\\kelvrane.INI");
  }
  places.push_back(folder + L"\\kelvrane.INI");
  return places;
}

std::optional<CString> ReadValueAt(const std::wstring& file, std::u16string_view section,
                                   std::u16string_view key) {
  if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  const std::wstring wide_section(section.begin(), section.end());
  const std::wstring wide_key(key.begin(), key.end());
  // A default no stored value can equal tells a missing key from any value.
  constexpr wchar_t kAbsent[] = L"\x1\x2\x3";
  wchar_t value[1024] = {};
  GetPrivateProfileStringW(wide_section.c_str(), wide_key.c_str(), kAbsent, value, 1024,
                           file.c_str());
  const std::wstring read = value;
  if (read == kAbsent) return std::nullopt;
  return CString(read.begin(), read.end());
}

}  // namespace

std::optional<CString> ReadEarlierProfileValue(const std::string& path, std::u16string_view section,
                                               std::u16string_view key) {
  if (path.empty() || path != ProfileFilePath()) return std::nullopt;
  for (const std::wstring& place : EarlierProfilePlaces()) {
    if (std::optional<CString> value = ReadValueAt(place, section, key)) return value;
  }
  return std::nullopt;
}

}  // namespace kelvrane
