// The processor's name from the text of Linux's /proc/cpuinfo.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sysinfo/cpu_name_platform.h"

namespace kelvrane {
namespace {

std::string_view Trim(std::string_view text) {
  const size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

// The value of the first line "key<blanks>: value" of the first block.
std::string_view FieldOf(std::string_view text, std::string_view key) {
  size_t line_start = 0;
  while (line_start < text.size()) {
    size_t line_end = text.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = text.size();
    const std::string_view line = text.substr(line_start, line_end - line_start);
    if (Trim(line).empty() && line_start != 0) return {};  // end of the first block
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos && Trim(line.substr(0, colon)) == key) {
      return Trim(line.substr(colon + 1));
    }
    line_start = line_end + 1;
  }
  return {};
}

struct NamedCode {
  uint32_t code;
  const char* name;
};

// The designers an ARM processor names in its main ID register, and the parts
// of the most common ones (as the kernel prints them in /proc/cpuinfo).
constexpr NamedCode kImplementers[] = {
    {0x41, "ARM"},       {0x42, "Broadcom"}, {0x43, "Cavium"},    {0x46, "Fujitsu"},
    {0x48, "HiSilicon"}, {0x4e, "NVIDIA"},   {0x50, "APM"},       {0x51, "Qualcomm"},
    {0x53, "Samsung"},   {0x61, "Apple"},    {0x6d, "Microsoft"}, {0xc0, "Ampere"},
};
constexpr NamedCode kArmParts[] = {
    {0xd03, "Cortex-A53"},  {0xd04, "Cortex-A35"},  {0xd05, "Cortex-A55"},  {0xd07, "Cortex-A57"},
    {0xd08, "Cortex-A72"},  {0xd09, "Cortex-A73"},  {0xd0a, "Cortex-A75"},  {0xd0b, "Cortex-A76"},
    {0xd0c, "Neoverse-N1"}, {0xd0d, "Cortex-A77"},  {0xd40, "Neoverse-V1"}, {0xd41, "Cortex-A78"},
    {0xd44, "Cortex-X1"},   {0xd46, "Cortex-A510"}, {0xd47, "Cortex-A710"}, {0xd48, "Cortex-X2"},
    {0xd49, "Neoverse-N2"}, {0xd4d, "Cortex-A715"}, {0xd4e, "Cortex-X3"},   {0xd4f, "Neoverse-V2"},
};

template <size_t N>
const char* NameOf(const NamedCode (&table)[N], uint32_t code) {
  for (const NamedCode& entry : table) {
    if (entry.code == code) return entry.name;
  }
  return nullptr;
}

// A number as the kernel prints it ("0x41"); false when the text is none.
bool ParseCode(std::string_view text, uint32_t* code) {
  if (text.empty()) return false;
  const std::string copy(text);
  char* end = nullptr;
  const unsigned long value = std::strtoul(copy.c_str(), &end, 0);
  if (end != copy.c_str() + copy.size() || value > 0xFFFFFFFFul) return false;
  *code = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

std::string CpuNameFromCpuinfo(std::string_view text) {
  for (std::string_view key : {"model name", "Processor", "cpu model", "cpu", "uarch"}) {
    const std::string_view value = FieldOf(text, key);
    if (!value.empty()) return std::string(value);
  }
  uint32_t implementer = 0, part = 0;
  if (!ParseCode(FieldOf(text, "CPU implementer"), &implementer)) return {};
  const char* vendor = NameOf(kImplementers, implementer);
  std::string name =
      vendor != nullptr ? vendor : "Implementer " + std::string(FieldOf(text, "CPU implementer"));
  if (!ParseCode(FieldOf(text, "CPU part"), &part)) return name;
  const char* part_name = implementer == 0x41 ? NameOf(kArmParts, part) : nullptr;
  name += ' ';
  name += part_name != nullptr ? std::string(part_name)
                               : "part " + std::string(FieldOf(text, "CPU part"));
  return name;
}

}  // namespace kelvrane
