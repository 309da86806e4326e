// Processor identification: the processor's name from CPUID and a one-second
// estimate of its cycle counter's rate.
//
// Nothing here keeps state between calls and nothing fails loudly: without
// CPUID the name is the system's name for the processor or "UnKnown CPU",
// without a time-stamp counter (and so on every processor without CPUID,
// ARM included) the estimate is 0.0. Every function may be called from any thread; only
// MeasureCpuClockMHz blocks (one second) and changes the caller's binding.
//
// Each operation exists twice: on the real processor, and on a
// ProcessorAccess that tests (or a window under test) fill with any processor
// they like (see sysinfo/fake_processor.h).
#ifndef KELVRANE_SYSINFO_CPU_INFO_H_
#define KELVRANE_SYSINFO_CPU_INFO_H_

#include <cstdint>
#include <string>

#include "common/cstring.h"

namespace kelvrane {

// The name when nothing better is known (upper-case K in the middle).
inline constexpr char16_t kUnknownCpuName[] = u"UnKnown CPU";

// Everything the identification logic asks of the machine.
class ProcessorAccess {
 public:
  virtual ~ProcessorAccess() = default;
  // 1 when the flags register's ID bit (bit 21) can be toggled, else 0.
  // Asked again before every CPUID.
  virtual int IsCpuidAvailable() = 0;
  // Executes CPUID for `leaf` (no sub-leaf). Called only after
  // IsCpuidAvailable() returned 1.
  virtual void ExecuteCpuid(uint32_t leaf, uint32_t* eax, uint32_t* ebx, uint32_t* ecx,
                            uint32_t* edx) = 0;
  // One reading of the time-stamp counter.
  virtual uint64_t ReadCounter() = 0;
  // Binds the calling thread to one processor for good, so that two counter
  // readings come from the same counter. Failure is ignored.
  virtual void BindToOneProcessor() = 0;
  // Suspends the calling thread for `ms` milliseconds of wall-clock time.
  virtual void SleepMs(int ms) = 0;
  // The operating system's name for the processor (8-bit text), asked only
  // when there is no CPUID; empty when the system tells none.
  virtual std::string PlatformCpuName() { return {}; }
};

// The machine itself: the ID-flag test, the CPUID instruction,
// ReadTimeStampCounter (common/tsc.h), BindCurrentThreadToFirstProcessor
// (common/processors.h) and a real sleep. Thread-safe; never destroyed.
ProcessorAccess& RealProcessor();

// 1 when the processor supports CPUID, else 0.
int IsCpuidAvailable();
int IsCpuidAvailable(ProcessorAccess& processor);

// Runs the availability test, then (when it gave 1) CPUID for `leaf`, storing
// EAX, EBX, ECX and EDX. Returns the availability; the outputs are written
// only when it is 1.
int QueryCpuid(uint32_t leaf, uint32_t* eax, uint32_t* ebx, uint32_t* ecx, uint32_t* edx);
int QueryCpuid(ProcessorAccess& processor, uint32_t leaf, uint32_t* eax, uint32_t* ebx,
               uint32_t* ecx, uint32_t* edx);

// 1 when CPUID leaf 1 reports a time-stamp counter (EDX bit 4), else 0.
int HasTimeStampCounter();
int HasTimeStampCounter(ProcessorAccess& processor);

// Counter ticks over one second of sleep, in MHz. Without a time-stamp
// counter returns 0.0 at once (no binding, no sleep). Otherwise binds the
// calling thread to the first processor of the process and leaves it bound,
// reads the counter, sleeps 1000 ms, reads it again and returns
// (t1 - t0) / 1e6, the difference taken modulo 2^64 as a signed 64-bit
// number: a second reading below the first gives a negative estimate. The
// sleep is taken to have lasted exactly one second.
double MeasureCpuClockMHz();
double MeasureCpuClockMHz(ProcessorAccess& processor);

// The processor's name: the brand text of leaves 0x80000002..4 as far as the
// highest extended leaf reaches, else the vendor text of leaf 0. Without
// CPUID, the operating system's name for the processor (at most 48 bytes),
// else "UnKnown CPU". Each register gives its bytes from low to high up to its
// first zero byte; the next register follows directly. Nothing is trimmed,
// and brand leaves of zero bytes only give the empty name.
CString GetCpuName();
CString GetCpuName(ProcessorAccess& processor);

// The clock estimate as the window and the command line show it:
// mhz / 1000.0 formatted with "%.3lfGHz".
CString FormatClockEstimate(double mhz);

}  // namespace kelvrane

#endif  // KELVRANE_SYSINFO_CPU_INFO_H_
