// Whether the program runs in a virtual machine, from what CPUID tells.
//
// A hypervisor sets CPUID leaf 1 ECX bit 31 for its guests and names itself
// in leaf 0x40000000 (12 bytes in EBX, ECX, EDX). Windows with
// virtualization-based security runs on Hyper-V even on bare metal: its root
// partition sees the bit and "Microsoft Hv" too, but leaf 0x40000003 EBX bit 0
// (CreatePartitions) tells the root from a guest, and the root is no virtual
// machine. Without CPUID (ARM, say) nothing is known.
#ifndef KELVRANE_SYSINFO_VIRTUAL_MACHINE_H_
#define KELVRANE_SYSINFO_VIRTUAL_MACHINE_H_

#include <cstdint>
#include <string>

#include "sysinfo/cpu_info.h"

namespace kelvrane {

enum class VirtualMachineState { kUnknown, kBareMetal, kGuest };

struct VirtualMachine {
  VirtualMachineState state = VirtualMachineState::kUnknown;
  // The hypervisor's vendor text for a guest ("KVMKVMKVM", "Microsoft Hv",
  // "VMwareVMware", ...), printable ASCII only; empty otherwise.
  std::string vendor;
  bool IsGuest() const { return state == VirtualMachineState::kGuest; }
};

// The CPUID readings the decision rests on.
struct HypervisorCpuid {
  bool cpuid_available = false;
  uint32_t leaf1_ecx = 0;
  // Leaf 0x40000000: the highest hypervisor leaf and the vendor registers.
  uint32_t max_leaf = 0;
  uint32_t vendor_ebx = 0, vendor_ecx = 0, vendor_edx = 0;
  // Leaf 0x40000003 EBX, read only when max_leaf reaches it.
  uint32_t features_ebx = 0;
};

// The decision over readings: pure, for tests.
VirtualMachine ClassifyVirtualMachine(const HypervisorCpuid& cpuid);

// Reads the leaves from `processor` (the hypervisor leaves only when leaf 1
// has the bit) and decides.
VirtualMachine DetectVirtualMachine(ProcessorAccess& processor);
VirtualMachine DetectVirtualMachine();

}  // namespace kelvrane

#endif  // KELVRANE_SYSINFO_VIRTUAL_MACHINE_H_
