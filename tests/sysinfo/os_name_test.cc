#include "sysinfo/os_name.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace kelvrane {
namespace {

// Zero is a real architecture, x86, so a record that should show no bitness needs another value,
// and Nt() sets 0xFFFF. Of these, x86 and x64 add "32-bit" or "64-bit" to names above major 5,
// Itanium has wording of its own and ARM64 adds nothing.
constexpr uint16_t kX86 = 0, kItanium = 6, kX64 = 9, kArm64 = 12;

// An NT family record (platform 2) with both version structures present. Product type 1 is a
// workstation; above major 5 other values, even 0, are named as servers. Edition code, suite mask
// and service pack are left for the case to set.
OsVersionFacts Nt(uint32_t major, uint32_t minor, uint8_t product_type = 1) {
  OsVersionFacts f;
  f.bVersionInfo = true;
  f.bVersionInfoEx = true;
  f.dwPlatformId = 2;
  f.dwMajorVersion = major;
  f.dwMinorVersion = minor;
  f.wProductType = product_type;
  f.wProcessorArchitecture = 0xFFFF;  // no bitness unless a case sets one
  return f;
}

// A Windows 95 family record (platform 1). The major version is not set, because the names in this
// family follow from the minor: 0 for 95, 10 for 98 and 90 for Me. The letters in `csd` then
// choose the release.
OsVersionFacts Win9x(uint32_t minor, const char16_t* csd) {
  OsVersionFacts f;
  f.bVersionInfo = true;
  f.dwPlatformId = 1;
  f.dwMinorVersion = minor;
  f.szCSDVersion = csd;
  return f;
}

// Takes the record by value and returns the changed copy, so a whole case fits in one expression
// and no case can affect another.
template <typename Change>
OsVersionFacts With(OsVersionFacts f, Change change) {
  change(f);
  return f;
}

// An empty `expected` is not the same as nullptr: version 5.3 is answered with 1 and an empty
// name, while major 2 is answered with 0.
struct NameCase {
  const char* label;
  OsVersionFacts facts;
  const char16_t* expected;  // nullptr: no name (0)
};

// The buffer starts full of "#", so reading it as a string gives the right name only if the
// builder wrote its own terminator. `result` carries the return value separately, because an empty
// text alone does not tell a refusal from an empty name.
CString Build(const OsVersionFacts& facts, int* result) {
  std::vector<char16_t> buffer(kOsNameBufferCapacity, u'#');
  *result = BuildOsDisplayName(facts, buffer.data(), kOsNameBufferCapacity);
  return *result == 1 ? CString(buffer.data()) : CString();  // after 0 the buffer means nothing
}

TEST(BuildOsDisplayNameTest, RulesOnATableOfFacts) {
  const NameCase cases[] = {
      // Rules M: major above 5.
      {"7 Ultimate x64 with service pack",
       With(Nt(6, 1),
            [](auto& f) {
              f.dwProductInfoType = 1;
              f.wProcessorArchitecture = kX64;
              f.szCSDVersion = u"Service Pack 1";
            }),
       u"Windows 7 Ultimate Edition 64-bit Service Pack 1"},
      {"major 10 workstation uses the number",
       With(Nt(10, 0),
            [](auto& f) {
              f.dwProductInfoType = 48;
              f.wProcessorArchitecture = kX64;
            }),
       u"Windows 10 Professional Edition 64-bit"},
      {"major 10 minor 3 workstation", With(Nt(10, 3), [](auto& f) { f.dwProductInfoType = 4; }),
       u"Windows 10.3 Enterprise Edition"},
      {"Vista, 8, 8.1",
       With(Nt(6, 3),
            [](auto& f) {
              f.dwProductInfoType = 3;
              f.wProcessorArchitecture = kX86;
            }),
       u"Windows 8.1 Home Premium Edition 32-bit"},
      {"6.4 workstation is unknown without a blank",
       With(Nt(6, 4),
            [](auto& f) {
              f.dwProductInfoType = 1;
              f.wProcessorArchitecture = kX86;
            }),
       u"unknownUltimate Edition 32-bit"},
      {"server year by the minor alone, major 11",
       With(Nt(11, 0, 3),
            [](auto& f) {
              f.dwProductInfoType = 7;
              f.wProcessorArchitecture = kX64;
            }),
       u"Windows Server 2008 Standard Edition 64-bit"},
      {"server 6.4 is 6.x(unknown)",
       With(Nt(6, 4, 3),
            [](auto& f) {
              f.dwProductInfoType = 8;
              f.wProcessorArchitecture = kX64;
            }),
       u"Windows Server 6.x(unknown) Datacenter Edition 64-bit"},
      {"product type 0 counts as a server",
       With(Nt(6, 1, 0), [](auto& f) { f.dwProductInfoType = 10; }),
       u"Windows Server 2008 R2 Enterprise Edition"},
      {"set row keeps the year, drops the blank",
       With(Nt(6, 0, 3),
            [](auto& f) {
              f.dwProductInfoType = 20;
              f.wProcessorArchitecture = kX86;
            }),
       u"Windows Storage Server 2008 Express Edition 32-bit"},
      {"without Hyper-V and core installation",
       With(Nt(6, 1, 3),
            [](auto& f) {
              f.dwProductInfoType = 39;
              f.wProcessorArchitecture = kX64;
            }),
       u"Windows Server 2008 R2 Datacenter Edition without Hyper-V (core installation) 64-bit"},
      {"without Hyper-V alone", With(Nt(6, 1, 3), [](auto& f) { f.dwProductInfoType = 35; }),
       u"Windows Server 2008 R2 for Windows Essential Server Solutions without Hyper-V"},
      {"core installation alone", With(Nt(6, 0, 3), [](auto& f) { f.dwProductInfoType = 29; }),
       u"Windows Web Server 2008 (core installation)"},
      {"workstation set row has no year",
       With(Nt(6, 1),
            [](auto& f) {
              f.dwProductInfoType = 17;
              f.wProcessorArchitecture = kX64;
            }),
       u"Windows Web Server 64-bit"},
      {"Itanium enterprise",
       With(Nt(6, 0, 3),
            [](auto& f) {
              f.dwProductInfoType = 15;
              f.wProcessorArchitecture = kItanium;
            }),
       u"Windows Server 2008 Enterprise Edition for Itanium-based Systems"},
      {"essential business server", With(Nt(6, 0, 3), [](auto& f) { f.dwProductInfoType = 31; }),
       u"Windows Essential Business Server 2008 Security Server"},
      {"small business premium", With(Nt(6, 0, 3), [](auto& f) { f.dwProductInfoType = 25; }),
       u"Windows Small Business Server 2008 Premium Edition"},
      {"hyper-v server", With(Nt(6, 1, 3), [](auto& f) { f.dwProductInfoType = 42; }),
       u"Hyper-V Server 2008 R2"},
      {"storage server core", With(Nt(6, 1, 3), [](auto& f) { f.dwProductInfoType = 46; }),
       u"Windows Storage Server 2008 R2 Enterprise Edition (core installation)"},
      {"code outside the table",
       With(Nt(6, 1, 3),
            [](auto& f) {
              f.dwProductInfoType = 102;
              f.wProcessorArchitecture = kX64;
            }),
       u"Windows Server 2008 R2 Unknown Edition 64-bit"},
      {"code 0", Nt(6, 1), u"Windows 7 Unknown Edition"},
      {"last listed code 49", With(Nt(6, 1), [](auto& f) { f.dwProductInfoType = 49; }),
       u"Windows 7 Professional Edition"},
      {"code 50", With(Nt(6, 1), [](auto& f) { f.dwProductInfoType = 50; }),
       u"Windows 7 Unknown Edition"},
      {"ARM64 gets no bitness",
       With(Nt(6, 1),
            [](auto& f) {
              f.dwProductInfoType = 1;
              f.wProcessorArchitecture = kArm64;
            }),
       u"Windows 7 Ultimate Edition"},
      // Rules F: major 5.
      {"XP Professional x64", With(Nt(5, 2), [](auto& f) { f.wProcessorArchitecture = kX64; }),
       u"Windows XP Professional x64 Edition"},
      {"2003 R2 Enterprise x64 with service pack",
       With(Nt(5, 2, 3),
            [](auto& f) {
              f.wSuiteMask = 0x0002;
              f.bServerR2 = true;
              f.wProcessorArchitecture = kX64;
              f.szCSDVersion = u"SP2";
            }),
       u"Windows Server 2003 R2, Enterprise x64 Edition SP2"},
      {"compute cluster wins over everything",
       With(Nt(5, 2, 3), [](auto& f) { f.wSuiteMask = 0x4002; }),
       u"Windows Compute Cluster Server 2003"},
      {"home server", With(Nt(5, 2, 3), [](auto& f) { f.wSuiteMask = 0x8000; }),
       u"Windows Home Server"},
      {"small business datacenter",
       With(Nt(5, 2, 3), [](auto& f) { f.wSuiteMask = 0x0001 | 0x0080; }),
       u"Windows Small Business Server 2003, Datacenter Edition"},
      {"storage web Itanium",
       With(Nt(5, 2, 3),
            [](auto& f) {
              f.wSuiteMask = 0x2000 | 0x0400;
              f.wProcessorArchitecture = kItanium;
            }),
       u"Windows Storage Server 2003, Web Edition for Itanium-based Systems"},
      {"2003 standard", Nt(5, 2, 3), u"Windows Server 2003, Standard Edition"},
      {"XP metrics before the suite",
       With(Nt(5, 1),
            [](auto& f) {
              f.wSuiteMask = 0x0200;
              f.bTabletPc = true;
            }),
       u"Windows XP Tablet PC Edition"},
      {"XP media center",
       With(Nt(5, 1, 3),
            [](auto& f) {
              f.bMediaCenter = true;
              f.bStarter = true;
            }),
       u"Windows XP Media Center Edition"},
      {"XP starter", With(Nt(5, 1), [](auto& f) { f.bStarter = true; }),
       u"Windows XP Starter Edition"},
      {"XP home", With(Nt(5, 1), [](auto& f) { f.wSuiteMask = 0x0200; }),
       u"Windows XP Home Edition"},
      {"XP embedded", With(Nt(5, 1), [](auto& f) { f.wSuiteMask = 0x0040; }),
       u"Windows XP Embedded"},
      {"XP professional", Nt(5, 1, 3), u"Windows XP Professional"},
      {"2000 professional", Nt(5, 0), u"Windows 2000 Professional"},
      {"2000 datacenter", With(Nt(5, 0, 3), [](auto& f) { f.wSuiteMask = 0x0082; }),
       u"Windows 2000 Datacenter Server"},
      {"2000 advanced", With(Nt(5, 0, 2), [](auto& f) { f.wSuiteMask = 0x0002; }),
       u"Windows 2000 Advanced Server"},
      {"2000 server", Nt(5, 0, 3), u"Windows 2000 Server"},
      {"5.3 with service pack is a blank and the text",
       With(Nt(5, 3), [](auto& f) { f.szCSDVersion = u"SP9"; }), u" SP9"},
      {"5.3 without service pack is empty", Nt(5, 3), u""},
      // Rules T: majors 3 and 4.
      {"NT 4.0 workstation", Nt(4, 0), u"Windows NT 4.0 Workstation"},
      {"NT 3.51 server enterprise", With(Nt(3, 51, 3), [](auto& f) { f.wSuiteMask = 0x0012; }),
       u"Windows NT Server Enterprise Edition 3.51"},
      {"NT 4.0 terminal server", With(Nt(4, 0, 3), [](auto& f) { f.wSuiteMask = 0x0010; }),
       u"Windows NT Server Terminal Server Edition 4.0"},
      {"NT 4.0 embedded server", With(Nt(4, 0, 3), [](auto& f) { f.wSuiteMask = 0x0800; }),
       u"Windows NT Server Embedded Edition 4.0"},
      {"registry LANMANNT in lower case",
       With(Nt(4, 0),
            [](auto& f) {
              f.bVersionInfoEx = false;
              f.szRegProductType = u"lanmannt";
              f.szCSDVersion = u"Service Pack 6";
            }),
       u"Windows NT  Server4.0 Service Pack 6"},
      {"registry SERVERNT",
       With(Nt(3, 51),
            [](auto& f) {
              f.bVersionInfoEx = false;
              f.szRegProductType = u"ServerNT";
            }),
       u"Windows NT  Server, Enterprise Edition3.51"},
      {"registry WINNT",
       With(Nt(4, 0),
            [](auto& f) {
              f.bVersionInfoEx = false;
              f.szRegProductType = u"WinNT";
            }),
       u"Windows NT 4.0 Workstation"},
      {"registry unread", With(Nt(4, 0), [](auto& f) { f.bVersionInfoEx = false; }),
       u"Windows NT 4.0"},
      // Rules W: the Windows 95 family, no service-pack suffix.
      {"95 A wins over B", Win9x(0, u" AB"), u"Windows 95 OSR1"},
      {"95 B", Win9x(0, u" B"), u"Windows 95 OSR2"},
      {"95 C", Win9x(0, u"C"), u"Windows 95 OSR2.5"},
      {"95 letters are case-sensitive", Win9x(0, u" a"), u"Windows 95 a"},
      {"95 without letters appends the text", Win9x(0, u"xyz"), u"Windows 95xyz"},
      {"98 SE", Win9x(10, u" A "), u"Windows 98 Second Edition"},
      {"98", Win9x(10, u"-"), u"Windows 98-"},
      {"Me ignores the text", Win9x(90, u"A"), u"Windows Me"},
      {"9x unknown", Win9x(11, u"A"), u"Windows 9x(unknown)"},
      // No name.
      {"no version information", With(Nt(6, 1), [](auto& f) { f.bVersionInfo = false; }), nullptr},
      {"platform 0", With(Nt(6, 1), [](auto& f) { f.dwPlatformId = 0; }), nullptr},
      {"platform 3", With(Nt(6, 1), [](auto& f) { f.dwPlatformId = 3; }), nullptr},
      {"NT major below 3", Nt(2, 0), nullptr},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.label);
    int result = -1;
    const CString name = Build(c.facts, &result);
    if (c.expected == nullptr) {
      EXPECT_EQ(result, 0);
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(name, CString(c.expected));
    }
  }
}

// Windows 10 and 11 share 10.0, and so do the servers from 2016 on: the
// build tells them apart. Their editions have codes of their own.
TEST(BuildOsDisplayNameTest, TodaysWindowsByBuildAndEdition) {
  auto at = [](uint32_t major, uint32_t minor, uint8_t type, uint32_t build, uint32_t code) {
    return With(Nt(major, minor, type), [=](auto& f) {
      f.dwBuildNumber = build;
      f.dwProductInfoType = code;
      f.wProcessorArchitecture = kX64;
    });
  };
  const NameCase cases[] = {
      {"11 at its first build", at(10, 0, 1, 22000, 48), u"Windows 11 Professional Edition 64-bit"},
      {"11 at a later build", at(10, 0, 1, 26100, 101), u"Windows 11 Home Edition 64-bit"},
      {"10 at its last build", at(10, 0, 1, 19045, 48), u"Windows 10 Professional Edition 64-bit"},
      {"10 just below 11", at(10, 0, 1, 21999, 48), u"Windows 10 Professional Edition 64-bit"},
      {"10 with the build unknown", at(10, 0, 1, 0, 48), u"Windows 10 Professional Edition 64-bit"},
      {"8.1 keeps its name at any build", at(6, 3, 1, 22000, 48),
       u"Windows 8.1 Professional Edition 64-bit"},
      {"10.1 workstation is not 11", at(10, 1, 1, 22000, 48),
       u"Windows 10.1 Professional Edition 64-bit"},
      {"server 2008", at(6, 0, 3, 6002, 7), u"Windows Server 2008 Standard Edition 64-bit"},
      {"server 2008 R2", at(6, 1, 3, 7601, 7), u"Windows Server 2008 R2 Standard Edition 64-bit"},
      {"server 2012", at(6, 2, 3, 9200, 8), u"Windows Server 2012 Datacenter Edition 64-bit"},
      {"server 2012 R2", at(6, 3, 3, 9600, 7), u"Windows Server 2012 R2 Standard Edition 64-bit"},
      {"server 2016 with the build unknown", at(10, 0, 3, 0, 7),
       u"Windows Server 2016 Standard Edition 64-bit"},
      {"server 2016", at(10, 0, 3, 14393, 79), u"Windows Server 2016 Standard Edition 64-bit"},
      {"server 2019", at(10, 0, 3, 17763, 80), u"Windows Server 2019 Datacenter Edition 64-bit"},
      {"server 2022", at(10, 0, 3, 20348, 8), u"Windows Server 2022 Datacenter Edition 64-bit"},
      {"server 2022 last build", at(10, 0, 3, 26099, 7),
       u"Windows Server 2022 Standard Edition 64-bit"},
      {"server 2025", at(10, 0, 3, 26100, 7), u"Windows Server 2025 Standard Edition 64-bit"},
      {"server 10.1 by the minor", at(10, 1, 3, 20348, 7),
       u"Windows Server 2008 R2 Standard Edition 64-bit"},
      {"set row takes the build's year", at(10, 0, 3, 17763, 17),
       u"Windows Web Server 2019 64-bit"},
      {"code 0", at(10, 0, 1, 19045, 0), u"Windows 10 Unknown Edition 64-bit"},
      {"code 50", at(10, 0, 1, 19045, 50), u"Windows 10 Unknown Edition 64-bit"},
      {"code 97 just below Home", at(10, 0, 1, 19045, 97), u"Windows 10 Unknown Edition 64-bit"},
      {"code 102 just above Home", at(10, 0, 1, 19045, 102), u"Windows 10 Unknown Edition 64-bit"},
      {"code 163 between the Pro rows", at(10, 0, 1, 19045, 163),
       u"Windows 10 Unknown Edition 64-bit"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.label);
    int result = -1;
    EXPECT_EQ(Build(c.facts, &result), CString(c.expected));
    EXPECT_EQ(result, 1);
  }

  // Every new code and the edition it folds into.
  struct Edition {
    uint32_t code;
    const char16_t* name;
  };
  const Edition editions[] = {
      {72, u"Enterprise"},
      {84, u"Enterprise"},
      {125, u"Enterprise"},
      {126, u"Enterprise"},
      {129, u"Enterprise"},
      {130, u"Enterprise"},
      {79, u"Standard"},
      {80, u"Datacenter"},
      {98, u"Home"},
      {99, u"Home"},
      {100, u"Home"},
      {101, u"Home"},
      {121, u"Education"},
      {122, u"Education"},
      {161, u"Pro for Workstations"},
      {162, u"Pro for Workstations"},
      {164, u"Pro Education"},
      {165, u"Pro Education"},
  };
  for (const Edition& e : editions) {
    SCOPED_TRACE(e.code);
    int result = -1;
    EXPECT_EQ(Build(at(10, 0, 1, 22631, e.code), &result),
              u"Windows 11 " + CString(e.name) + u" Edition 64-bit");
  }
}

// Text already in the buffer outlives an answer of 0, so a caller may not take the contents for a
// name without looking at the return value.
TEST(BuildOsDisplayNameTest, WithoutVersionInformationTheBufferIsUntouched) {
  char16_t buffer[8] = {u'x', u'y', 0};
  EXPECT_EQ(BuildOsDisplayName(OsVersionFacts{}, buffer, 8), 0);
  EXPECT_EQ(CString(buffer), u"xy");
}

// The capacity counts the terminator. A name that does not fit is cut and still answered with 1,
// so the return value does not tell a caller that text was lost.
TEST(BuildOsDisplayNameTest, StaysWithinTheCapacity) {
  OsVersionFacts f = Nt(6, 1);
  f.dwProductInfoType = 1;
  f.szCSDVersion = u"Service Pack 1";
  // Two units larger than the capacity passed below, so that a write past the limit lands in
  // memory the test owns and can be seen.
  char16_t small[12];
  std::fill(std::begin(small), std::end(small), u'#');
  ASSERT_EQ(BuildOsDisplayName(f, small, 10), 1);
  EXPECT_EQ(CString(small), u"Windows 7");  // 9 units and the terminator
  // Index 10 is the first unit beyond the capacity and must still hold the filler.
  EXPECT_EQ(small[10], u'#');

  char16_t one = u'#';
  // With room for one unit the name shrinks to nothing but its terminator, and that still counts
  // as success.
  EXPECT_EQ(BuildOsDisplayName(f, &one, 1), 1);
  EXPECT_EQ(one, 0);
  // Without a buffer, or with a capacity of 0, not even a terminator can be written, so the answer
  // is 0 although the facts do have a name.
  EXPECT_EQ(BuildOsDisplayName(f, nullptr, 10), 0);
  EXPECT_EQ(BuildOsDisplayName(f, small, 0), 0);
}

#ifdef __linux__
TEST(GetOsNameTest, LinuxShowsTheSystemsOwnName) {
  // The Linux record names nothing, so the system's own name (or the
  // default) is what the user sees, never an empty text.
  EXPECT_FALSE(CollectOsVersionFacts().bVersionInfo);
  const CString name = GetOsName();
  EXPECT_FALSE(name.empty());
  // 255 is also the longest text that can go out as the OS of a submission, whose parser test
  // refuses 256 characters.
  EXPECT_LE(name.size(), 255u);
}
#endif

#ifdef _WIN32
// The running Windows (Wine, in the tests) gives facts the rules name.
TEST(GetOsNameTest, WindowsNamesItselfFromItsFacts) {
  // The facts are collected once and named by the rules directly, to be compared with what
  // GetOsName() puts together by itself.
  const OsVersionFacts facts = CollectOsVersionFacts();
  EXPECT_TRUE(facts.bVersionInfo);
  // Platform 2 is the NT family; the names for major 5 and above depend on it.
  EXPECT_EQ(facts.dwPlatformId, 2u);
  EXPECT_GE(facts.dwMajorVersion, 5u);
  // Holds for an x64 system only; on another architecture this line fails even if the name is
  // right.
  EXPECT_EQ(facts.wProcessorArchitecture, kProcessorArchitectureX64);
  char16_t buffer[kOsNameBufferCapacity];
  ASSERT_EQ(BuildOsDisplayName(facts, buffer, kOsNameBufferCapacity), 1);
  // Equality shows that the name came from the rules and not from a fallback, as it does on Linux.
  EXPECT_EQ(GetOsName(), CString(buffer));
  // rfind() with position 0 can match at the very start only, which makes this a test for the
  // prefix.
  EXPECT_EQ(GetOsName().rfind(u"Windows", 0), 0u);
}
#endif

}  // namespace
}  // namespace kelvrane
