#include "sysinfo/os_release.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kelvrane {
namespace {

struct ValueCase {
  const char* label;
  const char* text;
  // nullopt means that no well-formed assignment was found, while an empty string means the key
  // was assigned an empty value.
  std::optional<std::string> expected;  // of PRETTY_NAME
};

TEST(FindOsReleaseValueTest, ShellQuotingCommentsAndMalformedLines) {
  const ValueCase cases[] = {
      {"double quotes", "NAME=x\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
       "Debian GNU/Linux 12 (bookworm)"},
      {"single quotes are literal", "PRETTY_NAME='It\\'s \"x\"", std::nullopt},
      {"single quotes", "PRETTY_NAME='A \\$ \"B\"'", "A \\$ \"B\""},
      {"bare value", "PRETTY_NAME=Arch", "Arch"},
      {"escapes inside double quotes", "PRETTY_NAME=\"a \\\"b\\\" \\$c \\`d\\` \\\\ \\n\"",
       "a \"b\" $c `d` \\ \\n"},
      {"bare backslash escape", "PRETTY_NAME=Foo\\ Linux", "Foo Linux"},
      {"comment lines", "# PRETTY_NAME=\"No\"\n  #PRETTY_NAME=No\nPRETTY_NAME=Yes", "Yes"},
      {"trailing comment", "PRETTY_NAME=\"Yes\"   # a comment", "Yes"},
      {"last assignment wins", "PRETTY_NAME=First\nPRETTY_NAME=Second\n", "Second"},
      {"malformed later line keeps the earlier value", "PRETTY_NAME=Good\nPRETTY_NAME=\"open\n",
       "Good"},
      {"unterminated quote", "PRETTY_NAME=\"Open Linux\n", std::nullopt},
      {"blanks around the sign", "PRETTY_NAME = \"Spaced\"", std::nullopt},
      {"two words", "PRETTY_NAME=Two Words", std::nullopt},
      {"CRLF line ends", "NAME=x\r\nPRETTY_NAME=\"Windows Ends\"\r\n", "Windows Ends"},
      {"leading blanks before the key", "   PRETTY_NAME=\"Indented\"", "Indented"},
      {"key is a prefix of another", "PRETTY_NAME_X=no\nXPRETTY_NAME=no", std::nullopt},
      {"empty value", "PRETTY_NAME=", ""},
      {"empty quoted value", "PRETTY_NAME=\"\"", ""},
      {"concatenated quotes", "PRETTY_NAME=\"A\"'B'C", "ABC"},
      {"lone backslash at the end", "PRETTY_NAME=abc\\", std::nullopt},
      {"no newline at all, no key", "", std::nullopt},
      {"junk before the key", "\x01PRETTY_NAME=x\n\xffPRETTY_NAME=y", std::nullopt},
      {"UTF-8 passes", "PRETTY_NAME=\"Ubuntu 日本語\"", "Ubuntu 日本語"},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(FindOsReleaseValue(c.text, "PRETTY_NAME"), c.expected);
  }
}

TEST(FindOsReleaseValueTest, ZeroBytesDoNotEndTheText) {
  static constexpr char kText[] = "ID=x\0junk\nPRETTY_NAME=\"After Zero\"\n";
  // The explicit length carries the text past its zero byte; building from the bare pointer would
  // stop after ID=x. The - 1 leaves out the terminator of the literal.
  const std::string text(kText, sizeof kText - 1);
  EXPECT_EQ(FindOsReleaseValue(text, "PRETTY_NAME"), "After Zero");
}

TEST(OsReleaseDistributionNameTest, PrettyNameElseNameAndVersion) {
  EXPECT_EQ(OsReleaseDistributionName("NAME=Debian\nVERSION=12\nPRETTY_NAME=\"Debian 12\""),
            "Debian 12");
  EXPECT_EQ(OsReleaseDistributionName(
                "NAME=\"Fedora Linux\"\nVERSION=\"39 (Workstation)\"\nPRETTY_NAME=\"\""),
            "Fedora Linux 39 (Workstation)");
  EXPECT_EQ(OsReleaseDistributionName("NAME=Gentoo"), "Gentoo");
  EXPECT_EQ(OsReleaseDistributionName("ID=unknown"), "");
}

TEST(ComposeSystemOsNameTest, PiecesSeparatorsAndBitness) {
  EXPECT_EQ(
      ComposeSystemOsName("Debian GNU/Linux 12 (bookworm)", "Linux", "6.1.0-18-amd64", "x86_64"),
      u"Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64 64-bit");
  EXPECT_EQ(ComposeSystemOsName("", "Linux", "5.10.0", "i686"), u"Linux 5.10.0 32-bit");
  EXPECT_EQ(ComposeSystemOsName("Alpine", "", "", ""), u"Alpine");
  EXPECT_EQ(ComposeSystemOsName("Ubuntu", "Linux", "6.8.0", "aarch64"), u"Ubuntu, Linux 6.8.0");
  EXPECT_EQ(ComposeSystemOsName("", "", "", "x86_64"), u"");
}

TEST(ComposeSystemOsNameTest, ControlCharactersDroppedAndLengthCapped) {
  EXPECT_EQ(ComposeSystemOsName("Evil\nName\t\x1b[31m", "Linux", "6.1\x7f", "x86_64"),
            u"EvilName[31m, Linux 6.1 64-bit");
  const CString long_name = ComposeSystemOsName(std::string(1000, 'x'), "Linux", "6.1", "x86_64");
  EXPECT_EQ(long_name.size(), kSystemOsNameMaxUnits);
  // A cut never splits a surrogate pair: 254 'a' then U+1F600 (two units).
  const CString emoji =
      ComposeSystemOsName(std::string(254, 'a') + "\xF0\x9F\x98\x80" + "tail", "", "", "");
  EXPECT_EQ(emoji.size(), 254u);
}

TEST(ArchitectureFromMachineTest, KnownMachines) {
  // Zero is a real answer, so callers must compare with 0xFFFF to recognise an unmapped machine.
  // i786 shows that the i386 family is not matched by an open pattern.
  EXPECT_EQ(ArchitectureFromMachine("x86_64"), 9);
  EXPECT_EQ(ArchitectureFromMachine("i386"), 0);
  EXPECT_EQ(ArchitectureFromMachine("i686"), 0);
  EXPECT_EQ(ArchitectureFromMachine("ia64"), 6);
  EXPECT_EQ(ArchitectureFromMachine("aarch64"), 12);
  EXPECT_EQ(ArchitectureFromMachine("riscv64"), 0xFFFF);
  EXPECT_EQ(ArchitectureFromMachine("i786"), 0xFFFF);
}

}  // namespace
}  // namespace kelvrane
