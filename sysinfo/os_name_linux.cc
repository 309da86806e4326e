// The Linux platform layer of the OS name: no Windows version facts, and the
// name the system gives itself in os-release and uname.
#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "sysinfo/os_name.h"
#include "sysinfo/os_release.h"

namespace kelvrane {
namespace {

// Up to `limit` bytes of a file; empty when it can't be opened or read.
std::string ReadFileHead(const char* path, size_t limit) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return {};
  std::string text(limit, '\0');
  size_t length = 0;
  while (length < limit) {
    const ssize_t n = read(fd, text.data() + length, limit - length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    length += static_cast<size_t>(n);
  }
  close(fd);
  text.resize(length);
  return text;
}

}  // namespace

OsVersionFacts CollectOsVersionFacts() { return OsVersionFacts{}; }

CString ReadSystemOsName() {
  // The first of the two files that exists counts, as os-release(5) says.
  std::string distribution;
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    if (access(path, F_OK) != 0) continue;
    distribution = OsReleaseDistributionName(ReadFileHead(path, kOsReleaseMaxBytes));
    break;
  }
  struct utsname system {};
  if (uname(&system) != 0) return ComposeSystemOsName(distribution, "", "", "");
  return ComposeSystemOsName(distribution, system.sysname, system.release, system.machine);
}

}  // namespace kelvrane
