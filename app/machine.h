// What the main window asks of the machine while it initialises, in this
// order: the one-second clock estimate, the processor's name, the number of
// logical processors, the operating system's name and the core types. The real machine
// answers through sysinfo/ and common/processors.h; tests give their own.
#ifndef KELVRANE_APP_MACHINE_H_
#define KELVRANE_APP_MACHINE_H_

#include "common/cstring.h"
#include "sysinfo/core_types.h"

namespace kelvrane {

class MachineProbe {
 public:
  virtual ~MachineProbe() = default;
  // MHz; blocks about one second and binds the calling thread to one
  // processor for good (0.0 at once without a cycle counter).
  virtual double MeasureCpuClockMHz() = 0;
  virtual CString GetCpuName() = 0;
  virtual int LogicalProcessorCount() = 0;
  virtual CString GetOsName() = 0;
  // True in a virtual machine; false on bare metal and when it is not known
  // (see sysinfo/virtual_machine.h).
  virtual bool IsVirtualMachine() { return false; }
  // Which processors are performance and which efficiency cores; empty (the
  // default) on a machine whose processors are all alike.
  virtual CoreTopology CoreTypes() { return {}; }
};

// The machine the program runs on. Never destroyed.
MachineProbe& RealMachine();

}  // namespace kelvrane

#endif  // KELVRANE_APP_MACHINE_H_
