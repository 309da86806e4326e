#include <windows.h>

#include <process.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "common/processor_groups.h"
#include "common/processors.h"

namespace kelvrane {
namespace {

// The process's processors in its own group (up to 64), read during
// static initialisation, before main() and so before anything binds a thread.
const DWORD_PTR g_startup_mask = [] {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return DWORD_PTR{0};
  return process;
}();

using GetActiveProcessorGroupCountFn = WORD(WINAPI*)();
using GetActiveProcessorCountFn = DWORD(WINAPI*)(WORD);
using SetThreadGroupAffinityFn = BOOL(WINAPI*)(HANDLE, const GROUP_AFFINITY*, GROUP_AFFINITY*);
using GetThreadGroupAffinityFn = BOOL(WINAPI*)(HANDLE, GROUP_AFFINITY*);

template <typename Fn>
Fn Lookup(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  // Through a plain function pointer: GetProcAddress's own type fits none.
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The machine's processor groups, when there is more than one and the
// process may use all of them. Systems before Windows 7 lack the calls; a
// process that was limited to some processors (start /affinity, a job) is
// kept to them: both take the single-group path (empty sizes).
struct Groups {
  std::vector<int> sizes;
  SetThreadGroupAffinityFn set_affinity = nullptr;
};

Groups ReadGroups() {
  Groups groups;
  const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  auto group_count =
      Lookup<GetActiveProcessorGroupCountFn>(kernel32, "GetActiveProcessorGroupCount");
  auto processor_count = Lookup<GetActiveProcessorCountFn>(kernel32, "GetActiveProcessorCount");
  auto set_affinity = Lookup<SetThreadGroupAffinityFn>(kernel32, "SetThreadGroupAffinity");
  auto get_affinity = Lookup<GetThreadGroupAffinityFn>(kernel32, "GetThreadGroupAffinity");
  if (group_count == nullptr || processor_count == nullptr || set_affinity == nullptr ||
      get_affinity == nullptr) {
    return groups;
  }
  const WORD count = group_count();
  if (count < 2) return groups;
  std::vector<int> sizes;
  for (WORD g = 0; g < count; ++g) sizes.push_back(static_cast<int>(processor_count(g)));
  // The starting thread has the process's processors in its own group; fewer
  // than that whole group is a limit the user set.
  GROUP_AFFINITY own{};
  if (!get_affinity(GetCurrentThread(), &own) || own.Group >= count) return groups;
  if (static_cast<uint64_t>(own.Mask) != GroupProcessorMask(sizes[own.Group])) return groups;
  // Every group counted at once must agree with the groups one by one.
  if (static_cast<int>(processor_count(ALL_PROCESSOR_GROUPS)) != TotalGroupProcessors(sizes))
    return groups;
  groups.sizes = std::move(sizes);
  groups.set_affinity = set_affinity;
  return groups;
}

// Read together with the mask, before any thread is bound.
const Groups g_groups = ReadGroups();

// The threads this layer started and still runs, per group, so that each new
// one goes to the least filled group and an ended one frees its place.
struct GroupLoad {
  std::mutex mutex;
  std::vector<int> threads = std::vector<int>(g_groups.sizes.size(), 0);
  std::map<ThreadHandle, int> group_of;
};

GroupLoad& Load() {
  static GroupLoad load;
  return load;
}

// Places a suspended thread in the least filled group; true when it was.
bool PlaceInGroup(HANDLE thread, ThreadHandle handle) {
  GroupLoad& load = Load();
  std::lock_guard<std::mutex> lock(load.mutex);
  const int group = LeastFilledGroup(g_groups.sizes, load.threads);
  if (group < 0) return false;
  GROUP_AFFINITY affinity{};
  affinity.Group = static_cast<WORD>(group);
  affinity.Mask = static_cast<KAFFINITY>(GroupProcessorMask(g_groups.sizes[group]));
  if (!g_groups.set_affinity(thread, &affinity, nullptr)) return false;
  ++load.threads[group];
  load.group_of[handle] = group;
  return true;
}

void ForgetGroup(ThreadHandle handle) {
  if (g_groups.sizes.empty()) return;
  GroupLoad& load = Load();
  std::lock_guard<std::mutex> lock(load.mutex);
  const auto found = load.group_of.find(handle);
  if (found == load.group_of.end()) return;
  --load.threads[found->second];
  load.group_of.erase(found);
}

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
  if (!g_groups.sizes.empty()) return TotalGroupProcessors(g_groups.sizes);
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
  const uintptr_t thread =
      _beginthreadex(nullptr, 0, &Trampoline, call.get(), CREATE_SUSPENDED, nullptr);
  if (thread == 0) {
    const int err = errno;  // the C runtime's reason, as on POSIX systems
    return err != 0 ? err : EAGAIN;
  }
  static_cast<void>(call.release());  // now owned by the thread
  const HANDLE h = reinterpret_cast<HANDLE>(thread);
  const bool placed = !g_groups.sizes.empty() && PlaceInGroup(h, static_cast<ThreadHandle>(thread));
  if (!placed && g_startup_mask != 0) (void)SetThreadAffinityMask(h, g_startup_mask);
  ResumeThread(h);
  *handle = static_cast<ThreadHandle>(thread);
  return 0;
}

void JoinThread(ThreadHandle handle) {
  const HANDLE h = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handle));
  WaitForSingleObject(h, INFINITE);
  ForgetGroup(handle);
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
