/*
 * Answers the main window's questions about the machine by passing each one on to a free function,
 * with nothing cached in between.
 */
#include "app/machine.h"

#include "common/processors.h"
#include "sysinfo/cpu_info.h"
#include "sysinfo/os_name.h"
#include "sysinfo/virtual_machine.h"

namespace kelvrane {
namespace {

class RealMachineProbe final : public MachineProbe {
 public:
  // The namespace qualifier is needed: an unqualified call would find this member and recurse
  // without end.
  double MeasureCpuClockMHz() override { return kelvrane::MeasureCpuClockMHz(); }
  CString GetCpuName() override { return kelvrane::GetCpuName(); }
  int LogicalProcessorCount() override { return kelvrane::LogicalProcessorCount(); }
  CString GetOsName() override { return kelvrane::GetOsName(); }
  bool IsVirtualMachine() override { return DetectVirtualMachine().IsGuest(); }
  CoreTopology CoreTypes() override { return MachineCoreTopology(); }
};

}  // namespace

MachineProbe& RealMachine() {
  static RealMachineProbe* machine = new RealMachineProbe();
  return *machine;
}

}  // namespace kelvrane
