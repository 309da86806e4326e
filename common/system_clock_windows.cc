#include <windows.h>

#include "common/system_clock.h"

namespace kelvrane {
namespace {

const int64_t g_counter_frequency = [] {
  LARGE_INTEGER frequency;
  return QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0 ? frequency.QuadPart
                                                                         : int64_t{0};
}();

}  // namespace

int64_t MonotonicNs() {
  LARGE_INTEGER now;
  if (g_counter_frequency == 0 || !QueryPerformanceCounter(&now)) {
    return static_cast<int64_t>(GetTickCount64()) * 1000000;
  }
  // Whole seconds and the rest apart, so that the product can't overflow.
  const int64_t seconds = now.QuadPart / g_counter_frequency;
  const int64_t rest = now.QuadPart % g_counter_frequency;
  return seconds * 1000000000 + rest * 1000000000 / g_counter_frequency;
}

void SleepMs(int ms) { Sleep(ms > 0 ? static_cast<DWORD>(ms) : 0); }

WallTime WallClockNow() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // 100-ns units since 1601-01-01; 11644473600 s lie between then and 1970.
  const int64_t ticks =
      static_cast<int64_t>((static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
  const int64_t since_1970 = ticks - int64_t{116444736000000000};
  return {since_1970 / 10000000, static_cast<int32_t>((since_1970 % 10000000) / 10000)};
}

}  // namespace kelvrane
