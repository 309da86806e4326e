// The operating system's display name.
//
// The naming rules are a pure function of one record of version facts, so
// they run and are tested anywhere. Where the record can be filled (Windows,
// a later platform layer) GetOsName shows what the rules make of it; where it
// cannot (Linux, whose record carries no Windows version facts and so names
// nothing), GetOsName shows the name the system gives itself instead: the
// distribution's name, the kernel and the bitness (sysinfo/os_release.h).
#ifndef KELVRANE_SYSINFO_OS_NAME_H_
#define KELVRANE_SYSINFO_OS_NAME_H_

#include <cstdint>

#include "common/cstring.h"

namespace kelvrane {

inline constexpr char16_t kUnknownOsName[] = u"Unknown OS";

// Codes of OsVersionFacts::wProcessorArchitecture.
inline constexpr uint16_t kProcessorArchitectureX86 = 0;
inline constexpr uint16_t kProcessorArchitectureItanium = 6;
inline constexpr uint16_t kProcessorArchitectureX64 = 9;
inline constexpr uint16_t kProcessorArchitectureArm64 = 12;
inline constexpr uint16_t kProcessorArchitectureUnknown = 0xFFFF;

// Capacity (terminator included) of the buffer GetOsName gives the rules.
inline constexpr int kOsNameBufferCapacity = 4096;

// Everything the naming rules read. Field names follow the platform's own
// version records so that a platform layer fills them one to one.
struct OsVersionFacts {
  bool bVersionInfo = false;    // the version query succeeded (either record)
  bool bVersionInfoEx = false;  // ... with the extended record
  uint32_t dwPlatformId = 0;    // 2 NT family, 1 Windows 95 family
  uint32_t dwMajorVersion = 0;
  uint32_t dwMinorVersion = 0;
  uint32_t dwBuildNumber =
      0;  // tells Windows 11 from 10 and the servers of major 10 apart; 0 unknown
  uint8_t wProductType = 0;  // 1 workstation; anything else a server
  uint16_t wSuiteMask = 0;
  CString szCSDVersion;                 // service-pack text, may be empty
  uint16_t wProcessorArchitecture = 0;  // 0 x86, 6 Itanium, 9 x64
  uint32_t dwProductInfoType = 0;       // product (edition) code of major versions above 5
  bool bServerR2 = false;
  bool bTabletPc = false;
  bool bMediaCenter = false;
  bool bStarter = false;
  CString szRegProductType;  // "ProductType" of the oldest NT systems; empty when unread
};

// Builds the display name of `facts` into `buffer` (`capacity` UTF-16 units,
// terminator included). Returns 1 when a name was built (it may be empty) and
// 0 when the facts name no system (no version information, an unknown
// platform, an NT major version below 3); after 0 the buffer's content has no
// meaning, and with no version information it is not touched. The buffer is
// always zero-terminated after 1; a name longer than capacity - 1 units is
// cut there (no name the rules make reaches 256 units). A null buffer or a
// capacity below 1 gives 0.
int BuildOsDisplayName(const OsVersionFacts& facts, char16_t* buffer, int capacity);

// The platform layer: the facts of the running system. On Linux the record
// is left empty (bVersionInfo false).
OsVersionFacts CollectOsVersionFacts();

// The display name of the running system: the rules' name when they make one
// (even an empty one), else the name the system gives itself, else
// "Unknown OS". Reads a few small files; never fails.
CString GetOsName();

}  // namespace kelvrane

#endif  // KELVRANE_SYSINFO_OS_NAME_H_
