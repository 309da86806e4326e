/*
 * Brand and vendor bytes with control characters in them are packed into a fake processor's CPUID
 * registers, and the name read back must hold just the printable ones.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/utf.h"
#include "sysinfo/cpu_info.h"
#include "sysinfo/fake_processor.h"

namespace kelvrane {
namespace {

// The first character lands in the lowest byte, so "Genu" becomes 0x756E6547. The cast through
// unsigned char keeps a byte such as 0x9B from sign-extending over its neighbours.
uint32_t Reg(std::string_view bytes) {
  uint32_t value = 0;
  for (size_t i = 0; i < bytes.size() && i < 4; ++i) {
    value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  }
  return value;
}

// A processor whose brand text (at most 48 bytes, no zero byte) is `brand`.
FakeProcessor WithBrand(std::string brand) {
  FakeProcessor p;
  p.leaves[0] = {1, Reg("Genu"), Reg("ntel"), Reg("ineI")};
  p.leaves[0x80000000u] = {0x80000004u, 0, 0, 0};
  // Zero padding ends the text and lets the loop cut three full leaves from a short brand.
  brand.resize(48, '\0');
  for (uint32_t i = 0; i < 3; ++i) {
    const std::string leaf = brand.substr(16 * i, 16);
    p.leaves[0x80000002u + i] = {Reg(leaf.substr(0, 4)), Reg(leaf.substr(4, 4)), Reg(leaf.substr(8, 4)),
                                 Reg(leaf.substr(12, 4))};
  }
  return p;
}

TEST(GetCpuNameTest, ControlCharactersNeverReachTheName) {
  const struct {
    const char* label;
    std::string brand;
    const char16_t* expected;
  } cases[] = {
      {"terminal title", "\x1b]0;owned\x07" "Chip 9", u"]0;ownedChip 9"},
      {"screen clear", "Chip\x1b[2J\x1b[H 9", u"Chip[2J[H 9"},
      {"line breaks and tab", "Chip\r\n9\t@ 3GHz", u"Chip9@ 3GHz"},
      {"DEL and C1 (CSI, NEL)", "Chip\x7f\x9b" "2J\x85 9", u"Chip2J 9"},
      {"Latin-1 beyond C1 stays", "Chip\xae\xa0 9\xff", u"Chip\u00AE\u00A0 9\u00FF"},
      {"controls only", "\x1b\x1b\x01", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    FakeProcessor p = WithBrand(c.brand);
    EXPECT_EQ(GetCpuName(p), CString(c.expected));
  }
  FakeProcessor vendor_only;
  // Registers are read EBX, EDX, ECX, and the filter covers the vendor text as well.
  vendor_only.leaves[0] = {1, Reg("Gen\x1b"), Reg("\x9b" "tel"), Reg("ineI")};
  EXPECT_EQ(GetCpuName(vendor_only), u"GenineItel");
}

}  // namespace
}  // namespace kelvrane
