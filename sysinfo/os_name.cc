/*
 * Turns a set of Windows version facts into a display name such as "Windows 7 Professional
 * Edition". BuildOsDisplayName picks a naming function by platform and major version, and each one
 * writes its pieces through a NameBuffer into the caller's buffer. A return of 0 means that no
 * name was built. GetOsName collects the facts, tries that path first, then asks ReadSystemOsName,
 * and falls back to kUnknownOsName. Nothing is kept between calls.
 */
#include "sysinfo/os_name.h"

#include <string_view>
#include <vector>

#include "common/messages.h"
#include "sysinfo/os_release.h"

namespace kelvrane {
namespace {

constexpr uint32_t kPlatformNt = 2;
constexpr uint32_t kPlatformWindows95 = 1;
constexpr uint8_t kWorkstation = 1;

// The name under construction in the caller's buffer. A piece that does not
// fit is cut at the capacity; the text is always zero-terminated.
class NameBuffer {
 public:
  // The capacity counts the terminator and must be at least 1, which BuildOsDisplayName checks
  // before it constructs this. The buffer stays the caller's.
  NameBuffer(char16_t* buffer, int capacity)
      : m_buffer(buffer), m_capacity(static_cast<size_t>(capacity)) {}
  // Drops whatever was written before. An empty piece still writes the terminator, because Append
  // ends with it.
  void Set(std::u16string_view piece) {
    m_length = 0;
    Append(piece);
  }
  void Append(std::u16string_view piece) {
    for (char16_t c : piece) {
      // One unit is kept for the terminator: with capacity 4, "ABCDE" is stored as "ABC".
      if (m_length + 1 >= m_capacity) break;
      m_buffer[m_length++] = c;
    }
    // m_length is at most m_capacity - 1 here, so this write stays inside the buffer.
    m_buffer[m_length] = 0;
  }

 private:
  char16_t* m_buffer;
  size_t m_capacity;
  size_t m_length = 0;
};

// True when at least one bit of the mask is set, so a mask of two bits such as 0x0021 matches
// either of them.
bool SuiteHas(const OsVersionFacts& facts, uint16_t mask) { return (facts.wSuiteMask & mask) != 0; }

// Case-insensitive comparison as the platform's own does it for these ASCII
// product names.
bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char16_t c) {
      // c + 32 is an int, so the cast keeps both arms char16_t. Units outside A to Z compare
      // unchanged.
      return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool Contains(const CString& text, char16_t c) { return text.find(c) != CString::npos; }

// What an edition row does: append a text, or set a product name followed by
// the year text and then append a text.
struct EditionRow {
  uint32_t code;
  const char16_t* set;     // null: append only
  const char16_t* append;  // may be empty
};

// Rows without a product name append to a prefix that already ends in a space, so their text
// starts without one. Rows with a product name put the year in between, so their text brings its
// own leading space. Each code occurs once.
constexpr EditionRow kEditions[] = {
    {1, nullptr, u"Ultimate Edition"},
    {2, nullptr, u"Home Basic Edition"},
    {3, nullptr, u"Home Premium Edition"},
    {4, nullptr, u"Enterprise Edition"},
    {5, nullptr, u"Home Basic Edition"},
    {6, nullptr, u"Business Edition"},
    {7, nullptr, u"Standard Edition"},
    {8, nullptr, u"Datacenter Edition"},
    {9, u"Windows Small Business Server", u""},
    {10, nullptr, u"Enterprise Edition"},
    {11, nullptr, u"Starter Edition"},
    {12, nullptr, u"Datacenter Edition"},
    {13, nullptr, u"Standard Edition"},
    {14, nullptr, u"Enterprise Edition"},
    {15, nullptr, u"Enterprise Edition for Itanium-based Systems"},
    {16, nullptr, u"Business Edition"},
    {17, u"Windows Web Server", u""},
    {18, u"Windows HPC Server", u""},
    {19, u"Windows Home Server", u""},
    {20, u"Windows Storage Server", u" Express Edition"},
    {21, u"Windows Storage Server", u" Standard Edition"},
    {22, u"Windows Storage Server", u" Workgroup Edition"},
    {23, u"Windows Storage Server", u" Enterprise Edition"},
    {24, nullptr, u"for Small Business Edition"},
    {25, u"Windows Small Business Server", u" Premium Edition"},
    {26, nullptr, u"Home Premium Edition"},
    {27, nullptr, u"Enterprise Edition"},
    {28, nullptr, u"Ultimate Edition"},
    {29, u"Windows Web Server", u""},
    {30, u"Windows Essential Business Server", u" Management Server"},
    {31, u"Windows Essential Business Server", u" Security Server"},
    {32, u"Windows Essential Business Server", u" Messaging Server"},
    {33, nullptr, u"Foundation"},
    {34, u"Windows Home Server", u" Premium Edition"},
    {35, nullptr, u"for Windows Essential Server Solutions"},
    {36, nullptr, u"Standard Edition"},
    {37, nullptr, u"Datacenter Edition"},
    {38, nullptr, u"Enterprise Edition"},
    {39, nullptr, u"Datacenter Edition"},
    {40, nullptr, u"Standard Edition"},
    {41, nullptr, u"Enterprise Edition"},
    {42, u"Hyper-V Server", u""},
    {43, u"Windows Storage Server", u" Express Edition"},
    {44, u"Windows Storage Server", u" Standard Edition"},
    {45, u"Windows Storage Server", u" Workgroup Edition"},
    {46, u"Windows Storage Server", u" Enterprise Edition"},
    {47, nullptr, u"Starter Edition"},
    {48, nullptr, u"Professional Edition"},
    {49, nullptr, u"Professional Edition"},
    // Later codes, N and evaluation variants folded into their base edition.
    {72, nullptr, u"Enterprise Edition"},
    {79, nullptr, u"Standard Edition"},
    {80, nullptr, u"Datacenter Edition"},
    {84, nullptr, u"Enterprise Edition"},
    {98, nullptr, u"Home Edition"},
    {99, nullptr, u"Home Edition"},
    {100, nullptr, u"Home Edition"},
    {101, nullptr, u"Home Edition"},
    {121, nullptr, u"Education Edition"},
    {122, nullptr, u"Education Edition"},
    {125, nullptr, u"Enterprise Edition"},
    {126, nullptr, u"Enterprise Edition"},
    {129, nullptr, u"Enterprise Edition"},
    {130, nullptr, u"Enterprise Edition"},
    {161, nullptr, u"Pro for Workstations Edition"},
    {162, nullptr, u"Pro for Workstations Edition"},
    {164, nullptr, u"Pro Education Edition"},
    {165, nullptr, u"Pro Education Edition"},
};

// Windows 11 kept the version number 10.0; only its build tells it apart.
constexpr uint32_t kFirstWindows11Build = 22000;

// The server's year. Major 10 servers share 10.0 and differ by build; other
// versions go by the minor alone.
std::u16string_view ServerYear(const OsVersionFacts& f) {
  // Each result starts with a space, so it can directly follow a product name. Versions 6.2, 6.3
  // and 10.0 are settled first; the last line looks at the minor alone.
  if (f.dwMajorVersion == 6 && f.dwMinorVersion == 2) return u" 2012";
  if (f.dwMajorVersion == 6 && f.dwMinorVersion == 3) return u" 2012 R2";
  if (f.dwMajorVersion == 10 && f.dwMinorVersion == 0) {
    // The bounds rise, and each is the first build of the next year: 17762 gives 2016, 17763 gives
    // 2019, and 20348 gives 2022.
    if (f.dwBuildNumber < 17763) return u" 2016";
    if (f.dwBuildNumber < 20348) return u" 2019";
    if (f.dwBuildNumber < 26100) return u" 2022";
    return u" 2025";
  }
  return f.dwMinorVersion == 0 ? u" 2008" : f.dwMinorVersion == 1 ? u" 2008 R2" : u" 6.x(unknown)";
}

// Tells apart codes that share an edition text in kEditions: 7 and 13 are both "Standard Edition",
// but only 13 gets the core suffix.
bool IsCoreInstallation(uint32_t code) {
  switch (code) {
    case 12:
    case 13:
    case 14:
    case 29:
    case 39:
    case 40:
    case 41:
    case 43:
    case 44:
    case 45:
    case 46:
      return true;
    default:
      return false;
  }
}

// Major versions above 5.
void NameMajorAbove5(const OsVersionFacts& f, NameBuffer& name) {
  // Stays empty for workstations, so appending it below adds nothing to their names.
  std::u16string_view year;
  if (f.wProductType == kWorkstation) {
    if (f.dwMajorVersion == 6) {
      switch (f.dwMinorVersion) {
        case 0:
          name.Set(u"Windows Vista ");
          break;
        case 1:
          name.Set(u"Windows 7 ");
          break;
        case 2:
          name.Set(u"Windows 8 ");
          break;
        case 3:
          name.Set(u"Windows 8.1 ");
          break;
        default:
          name.Set(u"unknown");
          break;
      }
    } else if (f.dwMajorVersion == 10 && f.dwMinorVersion == 0 &&
               f.dwBuildNumber >= kFirstWindows11Build) {
      // Must be tested before the general branch, which would call the same version "Windows 10 ".
      name.Set(u"Windows 11 ");
    } else if (f.dwMinorVersion == 0) {
      name.Set(u"Windows " + DecimalText(f.dwMajorVersion) + u" ");
    } else {
      // A nonzero minor is shown too, so 10.1 would read "Windows 10.1 ".
      name.Set(u"Windows " + DecimalText(f.dwMajorVersion) + u"." + DecimalText(f.dwMinorVersion) +
               u" ");
    }
  } else {
    // The prefix for edition rows without a product name of their own: version 6.3 with code 7
    // reads "Windows Server 2012 R2 Standard Edition" before the suffixes.
    name.Set(u"Windows Server");
    year = ServerYear(f);
    name.Append(year);
    name.Append(u" ");
  }

  const EditionRow* row = nullptr;
  for (const EditionRow& candidate : kEditions) {
    // The scan runs on after a match, so if a code were listed twice, the later row would win.
    if (candidate.code == f.dwProductInfoType) row = &candidate;
  }
  if (row == nullptr) {
    name.Append(u"Unknown Edition");
  } else if (row->set != nullptr) {
    // This erases the prefix together with its year, so the year is appended again. Code 20 on a
    // 6.1 server gives "Windows Storage Server 2008 R2 Express Edition".
    name.Set(row->set);
    name.Append(year);
    name.Append(row->append);
  } else {
    name.Append(row->append);
  }

  // Both suffixes can apply, in this order: code 40 gives "Standard Edition without Hyper-V (core
  // installation)", followed by the bitness.
  if (f.dwProductInfoType >= 35 && f.dwProductInfoType <= 41) name.Append(u" without Hyper-V");
  if (IsCoreInstallation(f.dwProductInfoType)) name.Append(u" (core installation)");
  name.Append(BitnessSuffix(f.wProcessorArchitecture));
}

// Major version 5.
void NameMajor5(const OsVersionFacts& f, NameBuffer& name) {
  // The workstation case comes first because the next branch takes everything else with minor 2.
  if (f.dwMinorVersion == 2 && f.wProductType == kWorkstation) {
    name.Set(u"Windows XP Professional");
    if (f.wProcessorArchitecture == kProcessorArchitectureX64) name.Append(u" x64 Edition");
  } else if (f.dwMinorVersion == 2) {
    // Several suite bits can be set at once, so the order of the tests decides the name. The first
    // two products are complete as they stand; the others share the R2 and edition tail below.
    if (SuiteHas(f, 0x4000)) {
      name.Set(u"Windows Compute Cluster Server 2003");
    } else if (SuiteHas(f, 0x8000)) {
      name.Set(u"Windows Home Server");
    } else {
      if (SuiteHas(f, 0x0021)) {
        name.Set(u"Windows Small Business Server 2003");
      } else if (SuiteHas(f, 0x2000)) {
        name.Set(u"Windows Storage Server 2003");
      } else {
        name.Set(u"Windows Server 2003");
      }
      if (f.bServerR2) name.Append(u" R2");
      name.Append(u", ");
      // The first matching bit wins: with 0x0080 and 0x0002 both set, the edition is Datacenter.
      // Without a match it is Standard.
      if (SuiteHas(f, 0x0080)) {
        name.Append(u"Datacenter");
      } else if (SuiteHas(f, 0x0002)) {
        name.Append(u"Enterprise");
      } else if (SuiteHas(f, 0x0400)) {
        name.Append(u"Web");
      } else {
        name.Append(u"Standard");
      }
      // The architecture goes on either side of the word Edition: an x64 Enterprise server with R2
      // reads "Windows Server 2003 R2, Enterprise x64 Edition", while Itanium follows after it.
      if (f.wProcessorArchitecture == kProcessorArchitectureX64) name.Append(u" x64");
      name.Append(u" Edition");
      if (f.wProcessorArchitecture == kProcessorArchitectureItanium)
        name.Append(u" for Itanium-based Systems");
    }
  } else if (f.dwMinorVersion == 1) {
    name.Set(u"Windows XP ");
    // The flags are tried before the suite bits, and the first hit decides, so a tablet with the
    // 0x0200 bit is still named a Tablet PC Edition.
    if (f.bTabletPc) {
      name.Append(u"Tablet PC Edition");
    } else if (f.bMediaCenter) {
      name.Append(u"Media Center Edition");
    } else if (f.bStarter) {
      name.Append(u"Starter Edition");
    } else if (SuiteHas(f, 0x0200)) {
      name.Append(u"Home Edition");
    } else if (SuiteHas(f, 0x0840)) {
      name.Append(u"Embedded");
    } else {
      name.Append(u"Professional");
    }
  } else if (f.dwMinorVersion == 0) {
    name.Set(u"Windows 2000 ");
    if (f.wProductType == kWorkstation) {
      name.Append(u"Professional");
    } else {
      // These pieces end in a space because "Server" always follows; with neither bit set the name
      // is plain "Windows 2000 Server".
      if (SuiteHas(f, 0x0080)) {
        name.Append(u"Datacenter ");
      } else if (SuiteHas(f, 0x0002)) {
        name.Append(u"Advanced ");
      }
      name.Append(u"Server");
    }
  }
  // Any other minor: the name stays empty.
}

// Major versions 3 and 4.
void NameMajor3Or4(const OsVersionFacts& f, NameBuffer& name) {
  // The caller sends only majors 3 and 4 here, so false means 3.
  const bool four = f.dwMajorVersion == 4;
  name.Set(u"Windows NT ");
  // Workstations carry the version before the role, servers after it: "Windows NT 4.0
  // Workstation", but "Windows NT Server Enterprise Edition 4.0".
  if (f.bVersionInfoEx && f.wProductType == kWorkstation) {
    name.Append(four ? u"4.0" : u"3.51");
    name.Append(u" Workstation");
  } else if (f.bVersionInfoEx) {
    name.Append(u"Server");
    if (SuiteHas(f, 0x0002)) {
      name.Append(u" Enterprise Edition");
    } else if (SuiteHas(f, 0x0010)) {
      name.Append(u" Terminal Server Edition");
    } else if (SuiteHas(f, 0x0840)) {
      name.Append(u" Embedded Edition");
    }
    name.Append(four ? u" 4.0" : u" 3.51");
  } else {
    // Without the extended version information, the product type text decides in place of
    // wProductType and the suite bits. A text that matches none of the three leaves just the
    // version, as in "Windows NT 4.0".
    if (EqualsIgnoringCase(f.szRegProductType, u"LANMANNT")) {
      name.Append(u" Server");
    } else if (EqualsIgnoringCase(f.szRegProductType, u"SERVERNT")) {
      name.Append(u" Server, Enterprise Edition");
    }
    name.Append(four ? u"4.0" : u"3.51");
    if (EqualsIgnoringCase(f.szRegProductType, u"WINNT")) name.Append(u" Workstation");
  }
}

// The Windows 95 family; the service-pack letters are searched case-sensitively.
void NameWindows95Family(const OsVersionFacts& f, NameBuffer& name) {
  const CString& csd = f.szCSDVersion;
  switch (f.dwMinorVersion) {
    case 0:
      name.Set(u"Windows 95");
      // A known letter is replaced by its release name, so a service-pack text of " B" gives
      // "Windows 95 OSR2". Any other text is appended as it is, without an added space.
      if (Contains(csd, u'A')) {
        name.Append(u" OSR1");
      } else if (Contains(csd, u'B')) {
        name.Append(u" OSR2");
      } else if (Contains(csd, u'C')) {
        name.Append(u" OSR2.5");
      } else {
        name.Append(csd);
      }
      break;
    case 10:
      name.Set(u"Windows 98");
      // Both arms are made views so that the conditional has one type. The view of csd refers to
      // the caller's facts, which outlive the call.
      name.Append(Contains(csd, u'A') ? std::u16string_view(u" Second Edition")
                                      : std::u16string_view(csd));
      break;
    case 90:
      name.Set(u"Windows Me");
      break;
    default:
      name.Set(u"Windows 9x(unknown)");
      break;
  }
}

}  // namespace

int BuildOsDisplayName(const OsVersionFacts& facts, char16_t* buffer, int capacity) {
  // Ensures the room for a terminator that NameBuffer relies on. On this return and the next one
  // the buffer is left untouched.
  if (buffer == nullptr || capacity < 1) return 0;
  if (!facts.bVersionInfo) return 0;
  NameBuffer name(buffer, capacity);
  // From here on the buffer holds a terminated text, even when a later check returns 0.
  name.Set(u"");
  if (facts.dwPlatformId == kPlatformWindows95) {
    NameWindows95Family(facts, name);
    // Returns before the service pack is appended below, since the Windows 95 naming already deals
    // with that text itself.
    return 1;
  }
  if (facts.dwPlatformId != kPlatformNt) return 0;

  // Leaves only majors 3 and 4 for the last branch.
  if (facts.dwMajorVersion < 3) return 0;
  if (facts.dwMajorVersion > 5) {
    NameMajorAbove5(facts, name);
  } else if (facts.dwMajorVersion == 5) {
    NameMajor5(facts, name);
  } else {
    NameMajor3Or4(facts, name);
  }
  // Comes last for all NT names, after edition and bitness, and is separated by a space only when
  // there is a text to add.
  if (!facts.szCSDVersion.empty()) {
    name.Append(u" ");
    name.Append(facts.szCSDVersion);
  }
  return 1;
}

CString GetOsName() {
  // The result if neither the built name nor the system's own name is available.
  CString result = kUnknownOsName;
  std::vector<char16_t> buffer(kOsNameBufferCapacity);
  const OsVersionFacts facts = CollectOsVersionFacts();
  // Passes the same capacity that sized the vector, so the name is cut to fit and terminated
  // within it.
  if (BuildOsDisplayName(facts, buffer.data(), kOsNameBufferCapacity) != 0) {
    result = buffer.data();
  } else if (CString system = ReadSystemOsName(); !system.empty()) {
    // Asked only when no name could be built, and used only when it is not empty.
    result = std::move(system);
  }
  return result;
}

}  // namespace kelvrane
