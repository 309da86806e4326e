// The Linux platform layer of the OS name: no Windows version facts, and the
// name the system gives itself in os-release and uname.
#include <sys/utsname.h>

#include <string>

#include "common/file_read.h"
#include "sysinfo/os_name.h"
#include "sysinfo/os_release.h"

namespace kelvrane {

OsVersionFacts CollectOsVersionFacts() { return OsVersionFacts{}; }

CString ReadSystemOsName() {
  // The first of the two files that exists counts, as os-release(5) says.
  std::string distribution;
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::string text;
    const FileReadStatus status = ReadFileHead(path, kOsReleaseMaxBytes, &text);
    if (status == FileReadStatus::kMissing) continue;
    if (status == FileReadStatus::kRead) distribution = OsReleaseDistributionName(text);
    break;
  }
  struct utsname system {};
  if (uname(&system) != 0) return ComposeSystemOsName(distribution, "", "", "");
  return ComposeSystemOsName(distribution, system.sysname, system.release, system.machine);
}

}  // namespace kelvrane
