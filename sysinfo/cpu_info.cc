#include "sysinfo/cpu_info.h"

#include <chrono>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "common/messages.h"
#include "common/processors.h"
#include "common/text_clean.h"
#include "common/tsc.h"
#include "common/utf.h"
#include "sysinfo/cpu_name_platform.h"

namespace kelvrane {
namespace {

#if defined(__x86_64__)
// Toggles the ID flag (bit 21) and reads it back; the old flags are restored.
// The stack pointer steps over the red zone first, since the compiler may
// keep locals there that the pushes would overwrite.
int ToggleIdFlag() {
  uint64_t before = 0;
  uint64_t after = 0;
  asm volatile(
      "add $-128, %%rsp\n\t"
      "pushfq\n\t"
      "popq %0\n\t"
      "movq %0, %1\n\t"
      "xorq $0x200000, %1\n\t"
      "pushq %1\n\t"
      "popfq\n\t"
      "pushfq\n\t"
      "popq %1\n\t"
      "pushq %0\n\t"
      "popfq\n\t"
      "sub $-128, %%rsp"
      : "=&r"(before), "=&r"(after)
      :
      : "cc", "memory");
  return ((before ^ after) & 0x200000) != 0 ? 1 : 0;
}
#elif defined(__i386__)
int ToggleIdFlag() {
  uint32_t before = 0;
  uint32_t after = 0;
  asm volatile(
      "pushfl\n\t"
      "popl %0\n\t"
      "movl %0, %1\n\t"
      "xorl $0x200000, %1\n\t"
      "pushl %1\n\t"
      "popfl\n\t"
      "pushfl\n\t"
      "popl %1\n\t"
      "pushl %0\n\t"
      "popfl"
      : "=&r"(before), "=&r"(after)
      :
      : "cc", "memory");
  return ((before ^ after) & 0x200000) != 0 ? 1 : 0;
}
#else
int ToggleIdFlag() { return 0; }
#endif

class MachineProcessor : public ProcessorAccess {
 public:
  int IsCpuidAvailable() override { return ToggleIdFlag(); }
  void ExecuteCpuid(uint32_t leaf, uint32_t* eax, uint32_t* ebx, uint32_t* ecx,
                    uint32_t* edx) override {
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid(leaf, a, b, c, d);
    *eax = a;
    *ebx = b;
    *ecx = c;
    *edx = d;
#else
    (void)leaf;
    *eax = *ebx = *ecx = *edx = 0;
#endif
  }
  uint64_t ReadCounter() override { return ReadTimeStampCounter(); }
  void BindToOneProcessor() override { BindCurrentThreadToFirstProcessor(); }
  void SleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  std::string PlatformCpuName() override { return ReadPlatformCpuName(); }
};

// The name under assembly: at most three leaves of 16 bytes.
class NameBytes {
 public:
  void Clear() { m_length = 0; }
  // Bytes of a text, as far as they fit.
  void Append(std::string_view text) {
    for (char byte : text) {
      if (m_length < kCapacity) m_bytes[m_length++] = byte;
    }
  }
  // A register's bytes from low to high, up to its first zero byte.
  void AppendRegister(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
      const char byte = static_cast<char>((value >> shift) & 0xFF);
      if (byte == 0) return;
      if (m_length < kCapacity) m_bytes[m_length++] = byte;
    }
  }
  // Processors report ASCII; Linux has no thread ANSI code page, so each byte
  // widens to the UTF-16 unit of the same value (ISO-8859-1): lossless, and
  // the same as any ANSI code page's conversion for ASCII.
  // Without control characters: a broken or hostile processor's name must
  // not act on the terminal or window it is shown in.
  CString Widen() const {
    return WithoutControlCharacters(WidenLatin1(std::string_view(m_bytes, m_length)));
  }

 private:
  static constexpr size_t kCapacity = 48;
  char m_bytes[kCapacity] = {};
  size_t m_length = 0;
};

}  // namespace

ProcessorAccess& RealProcessor() {
  static MachineProcessor* const machine = new MachineProcessor;
  return *machine;
}

int IsCpuidAvailable(ProcessorAccess& processor) { return processor.IsCpuidAvailable(); }

int QueryCpuid(ProcessorAccess& processor, uint32_t leaf, uint32_t* eax, uint32_t* ebx,
               uint32_t* ecx, uint32_t* edx) {
  const int available = processor.IsCpuidAvailable();
  if (available == 1) processor.ExecuteCpuid(leaf, eax, ebx, ecx, edx);
  return available;
}

int HasTimeStampCounter(ProcessorAccess& processor) {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (QueryCpuid(processor, 1, &eax, &ebx, &ecx, &edx) != 1) return 0;
  return static_cast<int>((edx >> 4) & 1);
}

double MeasureCpuClockMHz(ProcessorAccess& processor) {
  if (HasTimeStampCounter(processor) != 1) return 0.0;
  processor.BindToOneProcessor();
  const uint64_t t0 = processor.ReadCounter();
  processor.SleepMs(1000);
  const uint64_t t1 = processor.ReadCounter();
  // Unsigned subtraction wraps modulo 2^64; the conversion to signed is
  // two's complement (C++20), so a smaller second reading goes negative.
  const int64_t ticks = static_cast<int64_t>(t1 - t0);
  return static_cast<double>(ticks) / 1000000.0;
}

CString GetCpuName(ProcessorAccess& processor) {
  CString name = kUnknownCpuName;
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
  NameBytes bytes;
  if (QueryCpuid(processor, 0, &eax, &ebx, &ecx, &edx) != 1) {
    const std::string platform_name = processor.PlatformCpuName();
    if (platform_name.empty()) return name;
    bytes.Append(platform_name);
    return bytes.Widen();
  }

  bytes.AppendRegister(ebx);
  bytes.AppendRegister(edx);
  bytes.AppendRegister(ecx);
  name = bytes.Widen();

  if (QueryCpuid(processor, 0x80000000u, &eax, &ebx, &ecx, &edx) != 1) return name;
  const uint32_t max_leaf = eax;

  bytes.Clear();
  for (uint32_t leaf = 0x80000002u; leaf <= 0x80000004u; ++leaf) {
    if (max_leaf < leaf) break;
    if (QueryCpuid(processor, leaf, &eax, &ebx, &ecx, &edx) != 1) return name;
    bytes.AppendRegister(eax);
    bytes.AppendRegister(ebx);
    bytes.AppendRegister(ecx);
    bytes.AppendRegister(edx);
    name = bytes.Widen();
  }
  return name;
}

int IsCpuidAvailable() { return IsCpuidAvailable(RealProcessor()); }

int QueryCpuid(uint32_t leaf, uint32_t* eax, uint32_t* ebx, uint32_t* ecx, uint32_t* edx) {
  return QueryCpuid(RealProcessor(), leaf, eax, ebx, ecx, edx);
}

int HasTimeStampCounter() { return HasTimeStampCounter(RealProcessor()); }

double MeasureCpuClockMHz() { return MeasureCpuClockMHz(RealProcessor()); }

CString GetCpuName() { return GetCpuName(RealProcessor()); }

CString FormatClockEstimate(double mhz) { return GigahertzText(mhz / 1000.0); }

}  // namespace kelvrane
