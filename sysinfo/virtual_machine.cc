#include "sysinfo/virtual_machine.h"

namespace kelvrane {
namespace {

constexpr uint32_t kHypervisorPresentBit = 1u << 31;
constexpr uint32_t kVendorLeaf = 0x40000000;
constexpr uint32_t kHyperVFeaturesLeaf = 0x40000003;
constexpr uint32_t kCreatePartitionsBit = 1u << 0;

void AppendRegisterText(uint32_t value, std::string* text) {
  // Lowest byte first: 0x4B4D564B gives "KVMK". Zero bytes that pad a short vendor name are
  // dropped by the range test.
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((value >> (8 * i)) & 0xFF);
    // Only printable ASCII travels on: the text reaches terminals and JSON.
    if (c >= 0x20 && c < 0x7F) *text += c;
  }
}

}  // namespace

VirtualMachine ClassifyVirtualMachine(const HypervisorCpuid& cpuid) {
  VirtualMachine vm;
  if (!cpuid.cpuid_available) return vm;
  vm.state = VirtualMachineState::kBareMetal;
  if ((cpuid.leaf1_ecx & kHypervisorPresentBit) == 0) return vm;
  std::string vendor;
  AppendRegisterText(cpuid.vendor_ebx, &vendor);
  AppendRegisterText(cpuid.vendor_ecx, &vendor);
  AppendRegisterText(cpuid.vendor_edx, &vendor);
  // All three conditions are needed to report bare metal despite the hypervisor bit; a features
  // register left at zero therefore means guest.
  const bool hyperv_root = vendor == "Microsoft Hv" && cpuid.max_leaf >= kHyperVFeaturesLeaf &&
                           (cpuid.features_ebx & kCreatePartitionsBit) != 0;
  if (hyperv_root) return vm;
  vm.state = VirtualMachineState::kGuest;
  vm.vendor = vendor.empty() ? "unknown hypervisor" : vendor;
  return vm;
}

VirtualMachine DetectVirtualMachine(ProcessorAccess& processor) {
  HypervisorCpuid cpuid;
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (QueryCpuid(processor, 1, &eax, &ebx, &ecx, &edx) != 1) return ClassifyVirtualMachine(cpuid);
  cpuid.cpuid_available = true;
  cpuid.leaf1_ecx = ecx;
  if ((ecx & kHypervisorPresentBit) != 0) {
    QueryCpuid(processor, kVendorLeaf, &cpuid.max_leaf, &cpuid.vendor_ebx, &cpuid.vendor_ecx,
               &cpuid.vendor_edx);
    if (cpuid.max_leaf >= kHyperVFeaturesLeaf && cpuid.max_leaf < kVendorLeaf + 0x100) {
      QueryCpuid(processor, kHyperVFeaturesLeaf, &eax, &cpuid.features_ebx, &ecx, &edx);
    }
  }
  return ClassifyVirtualMachine(cpuid);
}

VirtualMachine DetectVirtualMachine() { return DetectVirtualMachine(RealProcessor()); }

}  // namespace kelvrane
