/*
 * Feeds scripted CPUID leaves, counter readings and system names to the functions that name the
 * processor and estimate its clock. FakeProcessor stands in for the hardware and records the
 * leaves queried, the sleeps and the binding calls, so the tests can also check what was not done.
 * The name comes from the brand leaves, else the vendor text, else the system's own name, else a
 * fixed default. The last test runs on the real machine and differs by architecture.
 */
#include "sysinfo/cpu_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/utf.h"
#include "sysinfo/cpu_name_platform.h"
#include "sysinfo/fake_processor.h"

namespace kelvrane {
namespace {

// A 16-byte brand leaf from text (padded with zero bytes).
CpuidResult BrandLeaf(std::string text) {
  // Resizing also cuts longer text, so a leaf never holds more than 16 bytes. The four parts go to
  // EAX, EBX, ECX and EDX in that order, which is how the brand text is read back.
  text.resize(16, '\0');
  return {TextRegister(text.substr(0, 4)), TextRegister(text.substr(4, 4)),
          TextRegister(text.substr(8, 4)), TextRegister(text.substr(12, 4))};
}

constexpr uint32_t kTscBit = 1u << 4;

// "GenuineIntel": EBX "Genu", EDX "ineI", ECX "ntel".
FakeProcessor IntelLike(uint32_t max_extended) {
  FakeProcessor p;
  p.leaves[0] = {0x16, TextRegister("Genu"), TextRegister("ntel"), TextRegister("ineI")};
  p.leaves[1] = {0, 0, 0, kTscBit};
  // EAX of this leaf states the highest extended leaf. The brand leaves below are filled in
  // regardless, so a test can show that leaves beyond the stated maximum are ignored.
  p.leaves[0x80000000u] = {max_extended, 0, 0, 0};
  p.leaves[0x80000002u] = BrandLeaf("       Intel(R) ");
  p.leaves[0x80000003u] = BrandLeaf("Xeon(R) CPU E5-2");
  p.leaves[0x80000004u] = BrandLeaf("680 @ 2.70GHz");
  return p;
}

struct NameCase {
  const char* label;
  uint32_t max_extended;
  const char16_t* expected;
};

TEST(GetCpuNameTest, HighestExtendedLeafDecidesHowMuchBrandText) {
  const NameCase cases[] = {
      {"vendor only, max below 0x80000000", 0x00000010u, u"GenuineIntel"},
      {"vendor only, max 0x80000001", 0x80000001u, u"GenuineIntel"},
      {"first brand leaf", 0x80000002u, u"       Intel(R) "},
      {"two brand leaves", 0x80000003u, u"       Intel(R) Xeon(R) CPU E5-2"},
      {"full brand, leading blanks kept", 0x80000004u,
       u"       Intel(R) Xeon(R) CPU E5-2680 @ 2.70GHz"},
      {"max beyond 0x80000004", 0x80000008u, u"       Intel(R) Xeon(R) CPU E5-2680 @ 2.70GHz"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.label);
    FakeProcessor p = IntelLike(c.max_extended);
    EXPECT_EQ(GetCpuName(p), CString(c.expected));
  }
}

TEST(GetCpuNameTest, ZeroByteEndsItsRegisterAndTheNextFollowsDirectly) {
  FakeProcessor p = IntelLike(0x80000004u);
  // Bytes low to high: A B 0 C, so C is skipped.
  p.leaves[0x80000002u] = {TextRegister(std::string("AB\0C", 4)), TextRegister("DEFG"), 0,
                           TextRegister("H")};
  // The whole second leaf is zero and adds nothing, yet reading goes on with the third. There the
  // first register starts with a zero byte, which drops XYZ, and IJ follows.
  p.leaves[0x80000003u] = {0, 0, 0, 0};
  p.leaves[0x80000004u] = {TextRegister(std::string("\0XYZ", 4)), TextRegister("IJ"), 0, 0};
  EXPECT_EQ(GetCpuName(p), u"ABDEFGHIJ");

  // The same rule for the vendor text.
  FakeProcessor vendor;
  vendor.leaves[0] = {0, TextRegister(std::string("Au\0x", 4)), TextRegister("enti"),
                      TextRegister("cAMD")};
  // The vendor text is read in the order EBX, EDX, ECX, so cAMD comes before enti. The x after the
  // zero byte is lost.
  EXPECT_EQ(GetCpuName(vendor), u"AucAMDenti");
}

TEST(GetCpuNameTest, BrandLeavesOfZeroBytesGiveTheEmptyName) {
  FakeProcessor p = IntelLike(0x80000004u);
  p.leaves.erase(0x80000002u);
  p.leaves.erase(0x80000003u);
  p.leaves.erase(0x80000004u);
  // The stated maximum decides, not the content: with all three brand leaves allowed, their empty
  // text replaces the vendor text instead of falling back to it.
  EXPECT_EQ(GetCpuName(p), u"");
}

TEST(GetCpuNameTest, WithoutCpuidTheDefault) {
  FakeProcessor p = IntelLike(0x80000004u);
  p.available_tests = 0;
  EXPECT_EQ(GetCpuName(p), u"UnKnown CPU");
  EXPECT_TRUE(p.queried_leaves.empty());
}

TEST(GetCpuNameTest, WithoutCpuidTheSystemsNameCappedAt48Bytes) {
  FakeProcessor p = IntelLike(0x80000004u);
  p.available_tests = 0;
  p.platform_name = "ARM Neoverse-N1";
  EXPECT_EQ(GetCpuName(p), u"ARM Neoverse-N1");
  EXPECT_TRUE(p.queried_leaves.empty());

  // 49 bytes, one more than the three brand leaves could hold, so the final z is cut.
  p.platform_name = std::string(47, 'x') + "yz";
  EXPECT_EQ(GetCpuName(p), CString(47, u'x') + u"y");
}

TEST(GetCpuNameTest, WithCpuidTheSystemsNameIsNotAsked) {
  FakeProcessor p = IntelLike(0x80000001u);
  p.platform_name = "from the system";
  EXPECT_EQ(GetCpuName(p), u"GenuineIntel");
}

TEST(GetCpuNameTest, CpuidLostHalfwayKeepsTheLastGoodText) {
  struct Case {
    // The number of availability checks that succeed before CPUID appears to be gone. Each leaf
    // read uses one: with 3, leaves 0, 0x80000000 and 0x80000002 are read and the next one fails,
    // which leaves the first 16 brand bytes.
    int available_tests;
    const char16_t* expected;
  } cases[] = {
      {1, u"GenuineIntel"},      // leaf 0x80000000 fails
      {2, u"GenuineIntel"},      // leaf 0x80000002 fails
      {3, u"       Intel(R) "},  // leaf 0x80000003 fails
      {4, u"       Intel(R) Xeon(R) CPU E5-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.available_tests);
    FakeProcessor p = IntelLike(0x80000004u);
    p.available_tests = c.available_tests;
    EXPECT_EQ(GetCpuName(p), CString(c.expected));
  }
}

TEST(GetCpuNameTest, BytesWidenOneToOne) {
  FakeProcessor p = IntelLike(0x80000002u);
  // Bytes from 0x80 up must widen as unsigned values: 0xFF has to become U+00FF, where a
  // sign-extended char would give U+FFFF.
  p.leaves[0x80000002u] = BrandLeaf("Chip\xAE 9\xFF");
  EXPECT_EQ(GetCpuName(p), u"Chip\u00AE 9\u00FF");
}

// A hostile or broken processor must not retitle or clear the terminal, or
// break a line, where its name is shown.
TEST(GetCpuNameTest, ControlCharactersNeverReachTheName) {
  // Only the control characters themselves are removed. The printable rest of an escape sequence
  // stays as harmless-looking text, as in ]0;owned. Some literals are split because a hex escape
  // takes in all hex digits after it, so the C of Chip would otherwise join \x07.
  const struct {
    const char* label;
    std::string brand;  // at most 48 bytes, no zero byte
    const char16_t* expected;
  } cases[] = {
      {"terminal title",
       "\x1b]0;owned\x07"
       "Chip 9",
       u"]0;ownedChip 9"},
      {"screen clear", "Chip\x1b[2J\x1b[H 9", u"Chip[2J[H 9"},
      {"line breaks and tab", "Chip\r\n9\t@ 3GHz", u"Chip9@ 3GHz"},
      {"DEL and C1 (CSI, NEL)",
       "Chip\x7f\x9b"
       "2J\x85 9",
       u"Chip2J 9"},
      {"Latin-1 beyond C1 stays", "Chip\xae\xa0 9\xff", u"Chip\u00AE\u00A0 9\u00FF"},
      {"controls only", "\x1b\x1b\x01", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    FakeProcessor p = IntelLike(0x80000004u);
    std::string brand = c.brand;
    // Pads to the full three leaves, so that the substr calls below stay in range for short texts.
    brand.resize(48, '\0');
    for (uint32_t i = 0; i < 3; ++i)
      p.leaves[0x80000002u + i] = BrandLeaf(brand.substr(16 * i, 16));
    EXPECT_EQ(GetCpuName(p), CString(c.expected));
  }
  // With no brand leaves the vendor text becomes the name, and it goes through the same filter:
  // Gen, ineI and tel remain.
  FakeProcessor vendor_only = IntelLike(0x80000001u);
  vendor_only.leaves[0] = {1, TextRegister("Gen\x1b"),
                           TextRegister("\x9b"
                                        "tel"),
                           TextRegister("ineI")};
  EXPECT_EQ(GetCpuName(vendor_only), u"GenineItel");
}

TEST(QueryCpuidTest, OutputsUntouchedWithoutCpuid) {
  FakeProcessor p = IntelLike(0x80000004u);
  p.available_tests = 0;
  uint32_t a = 7, b = 7, c = 7, d = 7;
  EXPECT_EQ(QueryCpuid(p, 0, &a, &b, &c, &d), 0);
  // Still four times 7: a failed query reports 0 and writes to none of its outputs.
  EXPECT_EQ(a + b + c + d, 28u);

  // A negative count means the checks never run out.
  p.available_tests = -1;
  EXPECT_EQ(QueryCpuid(p, 0, &a, &b, &c, &d), 1);
  EXPECT_EQ(a, 0x16u);
  EXPECT_EQ(b, TextRegister("Genu"));
  EXPECT_EQ(c, TextRegister("ntel"));
  EXPECT_EQ(d, TextRegister("ineI"));
}

TEST(HasTimeStampCounterTest, ReadsBitFourOfLeafOne) {
  FakeProcessor p;
  // All bits except bit 4 are set, so a test of any other bit would wrongly report a counter.
  p.leaves[1] = {0, 0, 0, ~kTscBit};
  EXPECT_EQ(HasTimeStampCounter(p), 0);
  p.leaves[1] = {0, 0, 0, kTscBit};
  EXPECT_EQ(HasTimeStampCounter(p), 1);
  p.available_tests = 0;
  EXPECT_EQ(HasTimeStampCounter(p), 0);
}

TEST(MeasureCpuClockMHzTest, TicksOverOneSecondSleepInMHz) {
  FakeProcessor p = IntelLike(0);
  p.counter_readings = {1000, 1000 + 3400000000ull};
  // 3,400,000,000 ticks in one second, divided by a million, are 3400 MHz.
  EXPECT_DOUBLE_EQ(MeasureCpuClockMHz(p), 3400.0);
  EXPECT_EQ(p.bind_calls, 1);
  EXPECT_EQ(p.sleeps_ms, std::vector<int>{1000});
}

TEST(MeasureCpuClockMHzTest, DifferenceIsTakenModulo2To64AsSigned) {
  FakeProcessor wrapped = IntelLike(0);
  // The first reading is 1,000,000 below 2^64 and the second 1,000,000 past zero. Unsigned
  // subtraction gives 2,000,000 across the wrap.
  wrapped.counter_readings = {UINT64_MAX - 999999,
                              1000000};  // the counter wrapped: 2,000,000 ticks
  EXPECT_DOUBLE_EQ(MeasureCpuClockMHz(wrapped), 2.0);

  FakeProcessor backwards = IntelLike(0);
  // A counter that runs backwards by 1,000,000,000 ticks shows as a negative clock, not as a huge
  // positive one.
  backwards.counter_readings = {5000000000ull, 4000000000ull};
  EXPECT_DOUBLE_EQ(MeasureCpuClockMHz(backwards), -1000.0);
}

TEST(MeasureCpuClockMHzTest, NoCounterMeansZeroAtOnce) {
  FakeProcessor p = IntelLike(0);
  p.leaves[1] = {};
  // Readings are provided so that a measurement made in spite of the missing counter would give a
  // result other than 0.
  p.counter_readings = {1, 2};
  EXPECT_EQ(MeasureCpuClockMHz(p), 0.0);
  EXPECT_EQ(p.bind_calls, 0);
  EXPECT_TRUE(p.sleeps_ms.empty());

  FakeProcessor no_cpuid;
  no_cpuid.available_tests = 0;
  EXPECT_EQ(MeasureCpuClockMHz(no_cpuid), 0.0);
  EXPECT_TRUE(no_cpuid.sleeps_ms.empty());
}

TEST(FormatClockEstimateTest, GigahertzWithThreeDecimals) {
  EXPECT_EQ(FormatClockEstimate(3400.0), u"3.400GHz");
  // Rounded, not cut: 2.6939996 becomes 2.694.
  EXPECT_EQ(FormatClockEstimate(2693.9996), u"2.694GHz");
  EXPECT_EQ(FormatClockEstimate(0.0), u"0.000GHz");
  EXPECT_EQ(FormatClockEstimate(-1000.0), u"-1.000GHz");
}

// Keys are matched with their case: Processor carries a name on 32-bit ARM, while processor is
// just a number. Blanks around the value are removed but those inside stay. Only the first block,
// up to the empty line, is read, and part 0xd0c has a name only under implementer 0x41.
TEST(CpuNameFromCpuinfoTest, ModelLineElseArmImplementerAndPart) {
  struct Case {
    const char* what;
    const char* text;
    const char* expected;
  } cases[] = {
      {"x86",
       "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\n"
       "model name\t: Intel(R) Xeon(R)  CPU @ 2.00GHz \n",
       "Intel(R) Xeon(R)  CPU @ 2.00GHz"},
      {"32-bit ARM", "Processor\t: ARMv7 Processor rev 4 (v7l)\nprocessor\t: 0\n",
       "ARMv7 Processor rev 4 (v7l)"},
      {"known ARM part",
       "processor\t: 0\nBogoMIPS\t: 50.00\nCPU implementer\t: 0x41\n"
       "CPU architecture: 8\nCPU variant\t: 0x3\nCPU part\t: 0xd0c\n",
       "ARM Neoverse-N1"},
      {"unknown part", "CPU implementer\t: 0x61\nCPU part\t: 0x022\n", "Apple part 0x022"},
      {"unknown implementer", "CPU implementer\t: 0x99\nCPU part\t: 0xd0c\n",
       "Implementer 0x99 part 0xd0c"},
      {"no part", "CPU implementer\t: 0x41\n", "ARM"},
      {"second block only", "processor\t: 0\nflags\t: fpu\n\nprocessor\t: 1\nmodel name\t: Late\n",
       ""},
      {"garbled implementer", "CPU implementer\t: forty-one\nCPU part\t: 0xd0c\n", ""},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CpuNameFromCpuinfo(c.text), c.expected);
  }
}

#if defined(__x86_64__)
TEST(RealProcessorTest, X86_64HasCpuidAndANameFromIt) {
  EXPECT_EQ(IsCpuidAvailable(), 1);
  uint32_t a = 0, b = 0, c = 0, d = 0;
  ASSERT_EQ(QueryCpuid(0, &a, &b, &c, &d), 1);
  EXPECT_NE(GetCpuName(), u"UnKnown CPU");
}
#else
TEST(RealProcessorTest, WithoutCpuidNoClockAndTheSystemsName) {
  EXPECT_EQ(IsCpuidAvailable(), 0);
  EXPECT_EQ(MeasureCpuClockMHz(), 0.0);
  const std::string platform_name = ReadPlatformCpuName();
  // Takes the same path as the fake without CPUID: the system's name, cut to 48 bytes and widened
  // byte by byte, or the default if the system gives none.
  EXPECT_EQ(GetCpuName(), platform_name.empty() ? CString(u"UnKnown CPU")
                                                : WidenLatin1(platform_name.substr(0, 48)));
}
#endif

}  // namespace
}  // namespace kelvrane
