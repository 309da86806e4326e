#include <windows.h>
#include <process.h>

#include <cerrno>
#include <memory>

#include "common/processors.h"

namespace kelvrane {
namespace {

// The process's processors (one processor group: up to 64), read during
// static initialisation, before main() and so before anything binds a thread.
const DWORD_PTR g_startup_mask = [] {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return DWORD_PTR{0};
  return process;
}();

struct Call {
  unsigned int (*proc)(void*);
  void* arg;
};

unsigned __stdcall Trampoline(void* raw) {
  const Call call = *static_cast<Call*>(raw);
  delete static_cast<Call*>(raw);
  return call.proc(call.arg);
}

}  // namespace

int LogicalProcessorCount() {
  const int count = __builtin_popcountll(static_cast<unsigned long long>(g_startup_mask));
  return count > 0 ? count : 1;
}

void BindCurrentThreadToFirstProcessor() {
  if (g_startup_mask == 0) return;
  const DWORD_PTR first = g_startup_mask & (~g_startup_mask + 1);  // lowest set bit
  (void)SetThreadAffinityMask(GetCurrentThread(), first);
}

int StartThreadOnProcessProcessors(unsigned int (*proc)(void*), void* arg, ThreadHandle* handle) {
  static_assert(sizeof(HANDLE) <= sizeof(ThreadHandle));
  auto call = std::make_unique<Call>(Call{proc, arg});
  // Created suspended so that its processors are set before it runs a single
  // instruction on its creator's one.
  const uintptr_t thread = _beginthreadex(nullptr, 0, &Trampoline, call.get(), CREATE_SUSPENDED, nullptr);
  if (thread == 0) {
    const int err = errno;  // the C runtime's reason, as on POSIX systems
    return err != 0 ? err : EAGAIN;
  }
  call.release();  // now owned by the thread
  const HANDLE h = reinterpret_cast<HANDLE>(thread);
  if (g_startup_mask != 0) (void)SetThreadAffinityMask(h, g_startup_mask);
  ResumeThread(h);
  *handle = static_cast<ThreadHandle>(thread);
  return 0;
}

void JoinThread(ThreadHandle handle) {
  const HANDLE h = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handle));
  WaitForSingleObject(h, INFINITE);
  CloseHandle(h);
}

int64_t CurrentThreadCpuNs() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  auto ticks = [](const FILETIME& t) {
    return static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  };
  return (ticks(kernel) + ticks(user)) * 100;  // 100-ns units
}

}  // namespace kelvrane
