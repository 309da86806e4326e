#include "sysinfo/virtual_machine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "sysinfo/fake_processor.h"

namespace kelvrane {
namespace {

// The literal is unsigned because bit 31 does not fit a positive signed int.
constexpr uint32_t kHypervisorBit = 1u << 31;

// A processor whose leaf 1 ECX is `ecx` and whose hypervisor leaves name
// `vendor`, reach up to `max_leaf` and give `features_ebx` in 0x40000003.
FakeProcessor Processor(uint32_t ecx, std::string vendor = {}, uint32_t max_leaf = 0,
                        uint32_t features_ebx = 0) {
  FakeProcessor processor;
  processor.leaves[1] = {0, 0, ecx, 0};
  vendor.resize(12, '\0');
  processor.leaves[0x40000000] = {max_leaf, TextRegister(vendor.substr(0, 4)),
                                  TextRegister(vendor.substr(4, 4)),
                                  TextRegister(vendor.substr(8, 4))};
  processor.leaves[0x40000003] = {0, features_ebx, 0, 0};
  return processor;
}

TEST(VirtualMachine, FromCpuid) {
  const struct {
    const char* name;
    FakeProcessor processor;
    VirtualMachineState state;
    std::string vendor;
  } kCases[] = {
      // The hypervisor leaves of bare metal hold whatever: they are not read.
      {"bare metal", Processor(0x7FFAFBFF, "KVMKVMKVM", 0x40000001),
       VirtualMachineState::kBareMetal, ""},
      {"KVM guest", Processor(kHypervisorBit, "KVMKVMKVM", 0x40000001), VirtualMachineState::kGuest,
       "KVMKVMKVM"},
      {"VMware guest", Processor(kHypervisorBit | 1, "VMwareVMware", 0x40000010),
       VirtualMachineState::kGuest, "VMwareVMware"},
      {"Hyper-V guest", Processor(kHypervisorBit, "Microsoft Hv", 0x4000000B, 0),
       VirtualMachineState::kGuest, "Microsoft Hv"},
      {"Hyper-V root partition (virtualization-based security)",
       Processor(kHypervisorBit, "Microsoft Hv", 0x4000000B, 1), VirtualMachineState::kBareMetal,
       ""},
      // The bit means something only from Hyper-V, and only where the leaf exists.
      {"other hypervisor with the bit", Processor(kHypervisorBit, "KVMKVMKVM", 0x40000005, 1),
       VirtualMachineState::kGuest, "KVMKVMKVM"},
      {"Hyper-V without leaf 0x40000003", Processor(kHypervisorBit, "Microsoft Hv", 0x40000001, 1),
       VirtualMachineState::kGuest, "Microsoft Hv"},
      {"a hypervisor that gives no name", Processor(kHypervisorBit), VirtualMachineState::kGuest,
       "unknown hypervisor"},
      {"unprintable bytes dropped", Processor(kHypervisorBit, std::string("X\x1b[2J", 5)),
       VirtualMachineState::kGuest, "X[2J"},
  };
  for (auto c : kCases) {
    SCOPED_TRACE(c.name);
    const VirtualMachine vm = DetectVirtualMachine(c.processor);
    EXPECT_EQ(vm.state, c.state);
    EXPECT_EQ(vm.vendor, c.vendor);
    EXPECT_EQ(vm.IsGuest(), c.state == VirtualMachineState::kGuest);
  }
}

TEST(VirtualMachine, UnknownWithoutCpuid) {
  FakeProcessor processor;
  processor.available_tests = 0;
  const VirtualMachine vm = DetectVirtualMachine(processor);
  EXPECT_EQ(vm.state, VirtualMachineState::kUnknown);
  EXPECT_FALSE(vm.IsGuest());
  // Detection has to give up before it reads a single leaf, not merely ignore what it read.
  EXPECT_TRUE(processor.queried_leaves.empty());
}

}  // namespace
}  // namespace kelvrane
