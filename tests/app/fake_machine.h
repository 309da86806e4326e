// A machine with fixed, known facts for the window tests of both dialog
// backends: no clock measurement, no CPUID, no system query.
#ifndef KELVRANE_TESTS_APP_FAKE_MACHINE_H_
#define KELVRANE_TESTS_APP_FAKE_MACHINE_H_

#include "app/machine.h"
#include "common/cstring.h"

namespace kelvrane {

class FakeMachine final : public MachineProbe {
 public:
  double MeasureCpuClockMHz() override { return mhz; }
  CString GetCpuName() override { return cpu; }
  int LogicalProcessorCount() override { return processors; }
  CString GetOsName() override { return os; }
  CoreTopology CoreTypes() override { return cores; }

  double mhz = 3392.15;
  CString cpu = u"Quad+ CPU!";
  int processors = 4;
  CString os = u"Example OS";
  CoreTopology cores;  // all alike
};

}  // namespace kelvrane

#endif  // KELVRANE_TESTS_APP_FAKE_MACHINE_H_
