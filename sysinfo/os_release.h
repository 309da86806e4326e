// The Linux system's own name: os-release and uname, as pure text functions
// (the file reading and the system call sit in the platform file).
//
// These texts come from outside the program, so everything here is bounded:
// the file is read up to kOsReleaseMaxBytes, the composed name is cut to
// kSystemOsNameMaxUnits UTF-16 units, control characters are dropped.
#ifndef KELVRANE_SYSINFO_OS_RELEASE_H_
#define KELVRANE_SYSINFO_OS_RELEASE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/cstring.h"

namespace kelvrane {

inline constexpr size_t kOsReleaseMaxBytes = 64 * 1024;
inline constexpr size_t kSystemOsNameMaxUnits = 255;

// The value of `key` in os-release text: lines of KEY=VALUE in shell syntax,
// the value bare, in double quotes (backslash escapes $ ` " \) or in single
// quotes (literal); "#" lines are comments; blank and malformed lines are
// ignored; a later assignment wins. nullopt when the key is not assigned.
std::optional<std::string> FindOsReleaseValue(std::string_view text, std::string_view key);

// The distribution's name from os-release text: PRETTY_NAME, else NAME and
// VERSION joined by a blank, else the empty text. UTF-8.
std::string OsReleaseDistributionName(std::string_view text);

// uname's machine text as a processor-architecture code of OsVersionFacts
// (9 x86-64, 0 x86, 6 Itanium, 12 ARM64); 0xFFFF for anything else.
uint16_t ArchitectureFromMachine(std::string_view machine);

// " 64-bit" for architecture 9, " 32-bit" for 0, else empty: the suffix the
// naming rules give a system of that architecture.
std::u16string_view BitnessSuffix(uint16_t architecture);

// The name shown for a Linux system, e.g.
// "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64 64-bit":
// the distribution, ", ", the kernel's name and release, the bitness.
// Missing pieces are left out with their separators; all pieces empty give
// the empty text. Control characters are dropped and the result is cut to
// kSystemOsNameMaxUnits units (never inside a surrogate pair). Inputs UTF-8.
CString ComposeSystemOsName(std::string_view distribution, std::string_view kernel_name,
                            std::string_view kernel_release, std::string_view machine);

// The running system's name, composed as above from /etc/os-release (else
// /usr/lib/os-release) and uname. Empty when nothing could be read. On a
// system without these the platform file returns the empty text.
CString ReadSystemOsName();

}  // namespace kelvrane

#endif  // KELVRANE_SYSINFO_OS_RELEASE_H_
