// The Windows platform layer of the OS name: the version facts exactly as the
// naming rules read them. Functions that older systems lack are looked up by
// name, so that the program still starts there.
#include <windows.h>

#include <cwchar>

#include "sysinfo/os_name.h"
#include "sysinfo/os_release.h"

namespace kelvrane {
namespace {

// The size fields of the extended and the basic version record.
constexpr DWORD kExtendedRecordSize = 284;
constexpr DWORD kBasicRecordSize = 276;
static_assert(sizeof(OSVERSIONINFOEXW) == kExtendedRecordSize);
static_assert(sizeof(OSVERSIONINFOW) == kBasicRecordSize);

using GetVersionExWFn = BOOL(WINAPI*)(OSVERSIONINFOW*);
using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
using GetNativeSystemInfoFn = void(WINAPI*)(SYSTEM_INFO*);
using GetProductInfoFn = BOOL(WINAPI*)(DWORD, DWORD, DWORD, DWORD, DWORD*);

// A function of a loaded library by name, or null.
template <typename Fn>
Fn Lookup(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  // Through a plain function pointer: GetProcAddress's own type fits none.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Calls `get` with the extended record, else with the basic one. Returns 0
// when both failed, else the size that succeeded.
template <typename Fn>
DWORD QueryVersionRecord(Fn get, OSVERSIONINFOEXW* info) {
  *info = OSVERSIONINFOEXW{};
  info->dwOSVersionInfoSize = kExtendedRecordSize;
  if (get(reinterpret_cast<OSVERSIONINFOW*>(info))) return kExtendedRecordSize;
  *info = OSVERSIONINFOEXW{};
  info->dwOSVersionInfoSize = kBasicRecordSize;
  if (get(reinterpret_cast<OSVERSIONINFOW*>(info))) return kBasicRecordSize;
  return 0;
}

// The registry's product type of NT 3.x and 4.x: "WINNT", "LANMANNT" or
// "SERVERNT"; empty when it can't be read into 36 bytes.
CString ReadRegistryProductType() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\ProductOptions", 0,
                    KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return {};
  }
  wchar_t buffer[18] = {};  // 36 bytes
  DWORD size = sizeof(buffer);
  const LONG read = RegQueryValueExW(key, L"ProductType", nullptr, nullptr,
                                     reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS) return {};
  // A value that fills all 36 bytes has no room left for its terminator.
  const size_t length = wcsnlen(buffer, 18);
  if (length == 18) return {};
  return CString(buffer, buffer + length);
}

// The major and minor version and the build: RtlGetVersion's where ntdll has it, else
// GetVersionExW's.
void QueryVersionNumbers(uint32_t* major, uint32_t* minor, uint32_t* build) {
  *major = 0;
  *minor = 0;
  *build = 0;
  OSVERSIONINFOEXW info{};
  if (auto get = Lookup<GetVersionExWFn>(GetModuleHandleW(L"kernel32.dll"), "GetVersionExW")) {
    QueryVersionRecord(get, &info);
    *major = info.dwMajorVersion;
    *minor = info.dwMinorVersion;
    *build = info.dwBuildNumber;
  }
  // GetVersionExW reports at most 6.2 to a program whose manifest doesn't
  // name the newer systems; ntdll tells the truth.
  if (HMODULE ntdll = LoadLibraryW(L"ntdll.dll")) {
    if (auto rtl = Lookup<RtlGetVersionFn>(ntdll, "RtlGetVersion")) {
      info = OSVERSIONINFOEXW{};
      info.dwOSVersionInfoSize = kExtendedRecordSize;
      rtl(reinterpret_cast<OSVERSIONINFOW*>(&info));
      *major = info.dwMajorVersion;
      *minor = info.dwMinorVersion;
      *build = info.dwBuildNumber;
    }
    FreeLibrary(ntdll);
  }
}

}  // namespace

OsVersionFacts CollectOsVersionFacts() {
  OsVersionFacts facts;
  QueryVersionNumbers(&facts.dwMajorVersion, &facts.dwMinorVersion, &facts.dwBuildNumber);

  OSVERSIONINFOEXW info{};
  const DWORD size = QueryVersionRecord(&GetVersionExW, &info);
  facts.bVersionInfo = size != 0;
  facts.bVersionInfoEx = size == kExtendedRecordSize;
  if (facts.bVersionInfo) {
    facts.dwPlatformId = info.dwPlatformId;
    const size_t length = wcsnlen(info.szCSDVersion, 127);
    facts.szCSDVersion.assign(info.szCSDVersion, info.szCSDVersion + length);
    if (facts.bVersionInfoEx) {
      facts.wProductType = info.wProductType;
      facts.wSuiteMask = info.wSuiteMask;
    }
  }

  const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  SYSTEM_INFO system{};
  if (auto native = Lookup<GetNativeSystemInfoFn>(kernel32, "GetNativeSystemInfo")) {
    native(&system);
  } else {
    GetSystemInfo(&system);
  }
  facts.wProcessorArchitecture = system.wProcessorArchitecture;

  if (facts.dwPlatformId == VER_PLATFORM_WIN32_NT && facts.dwMajorVersion > 5) {
    // A system without the function keeps code 0: "Unknown Edition".
    if (auto product = Lookup<GetProductInfoFn>(kernel32, "GetProductInfo")) {
      DWORD code = 0;
      product(6, 0, 0, 0, &code);
      facts.dwProductInfoType = code;
    }
  }

  facts.bServerR2 = GetSystemMetrics(SM_SERVERR2) != 0;
  facts.bTabletPc = GetSystemMetrics(SM_TABLETPC) != 0;
  facts.bMediaCenter = GetSystemMetrics(SM_MEDIACENTER) != 0;
  facts.bStarter = GetSystemMetrics(SM_STARTER) != 0;

  if (facts.dwPlatformId == VER_PLATFORM_WIN32_NT &&
      (facts.dwMajorVersion == 3 || facts.dwMajorVersion == 4) && !facts.bVersionInfoEx) {
    facts.szRegProductType = ReadRegistryProductType();
  }
  return facts;
}

// The rules name every Windows this program runs on.
CString ReadSystemOsName() { return {}; }

}  // namespace kelvrane
