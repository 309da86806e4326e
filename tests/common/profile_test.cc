/*
 * Tests reading and writing one key of an INI profile on a POSIX system, by comparing raw bytes
 * and file metadata before and after. The fixture gives each of its tests a temporary folder;
 * WriteRaw lays out a file, SetHandle and Handle go through the profile functions, and ReadRaw and
 * FolderEntries show what reached the disk. A write has to keep everything but the key's own line,
 * and a refused write has to leave the file as it was. The last test swaps environment variables
 * and puts them back.
 */
#include "common/profile.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "common/utf.h"

namespace kelvrane {
namespace {

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the X's in place, so this must be a writable array, not a pointer to a
    // literal.
    char dir[] = "/tmp/kelvrane_profile_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
    m_path = m_dir + "/kelvrane/kelvrane.INI";
  }
  void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + m_dir + "'").c_str()), 0); }

  void WriteRaw(const std::string& bytes) {
    // Fails when the folder is already there; the result is ignored so that a test can call
    // WriteRaw again.
    mkdir((m_dir + "/kelvrane").c_str(), 0700);
    std::ofstream(m_path, std::ios::binary) << bytes;
  }
  std::string ReadRaw() {
    std::ifstream in(m_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  CString Handle() { return ReadProfileString(m_path, u"Kelvrane", u"HandleName", u"nameless"); }
  bool SetHandle(std::u16string_view value) {
    return WriteProfileString(m_path, u"Kelvrane", u"HandleName", value);
  }
  // Entries of the profile's folder: no temporary file may stay behind.
  int FolderEntries() {
    int count = 0;
    // A missing folder counts as 0. Names starting with a dot are left out, "." and ".." among
    // them.
    if (DIR* dir = opendir((m_dir + "/kelvrane").c_str())) {
      while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
      closedir(dir);
    }
    return count;
  }

  std::string m_dir, m_path;
};

TEST_F(ProfileTest, FirstWriteCreatesFolderAndTheExpectedText) {
  EXPECT_EQ(Handle(), u"nameless");
  ASSERT_TRUE(SetHandle(u"Taro"));
  EXPECT_EQ(ReadRaw(), "[Kelvrane]\nHandleName=Taro\n");
  EXPECT_EQ(Handle(), u"Taro");
  EXPECT_EQ(FolderEntries(), 1);
  struct stat info {};
  ASSERT_EQ(stat((m_dir + "/kelvrane").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(ProfileTest, ValuesReadBackExactly) {
  // The array's size includes the final zero, so the length passed below is size - 1. Giving the
  // length carries the zero inside the text along.
  static constexpr char16_t kWithZero[] = u"bell\x07 nul\x00 end";
  const CString values[] = {
      u"名前ﾊﾝﾄﾞﾙ",
      u"  leading and trailing  ",
      u"\tTab",
      u"line\nbreak\r\nx",
      u"\"quoted\"",
      u"\"",
      u"back\\slash \\n",
      u"a=b;c#d [x]",
      u"",
      CString(kWithZero, std::size(kWithZero) - 1),
      u"12345678901234567890123456789012",
  };
  for (const CString& text : values) {
    SCOPED_TRACE(ToUtf8(text));
    ASSERT_TRUE(SetHandle(text));
    EXPECT_EQ(Handle(), text);
    // The section line with its newline is 11 characters long, so the key must follow it directly,
    // however often it is rewritten.
    EXPECT_EQ(ReadRaw().find("HandleName="),
              ReadRaw().find("[Kelvrane]\n") + 11);  // still one line
  }
}

// Names match without regard to case and with blanks around them ignored, so the write replaces
// the line " handlename = old " in [kelvrane] and leaves the same key in [Other]. The new line
// takes the key as the caller spells it and keeps the \r\n; the last line still has no line end.
TEST_F(ProfileTest, KeepsEverythingElseInTheFile) {
  WriteRaw(
      "; settings\r\n[Other]\r\nHandleName=other\r\n\r\n[kelvrane]\r\nColour=blue\r\n handlename = "
      "old \r\n"
      "Size=3\r\n\r\n[Last]\r\nX=1");
  EXPECT_EQ(Handle(), u"old");
  ASSERT_TRUE(SetHandle(u"new"));
  EXPECT_EQ(ReadRaw(),
            "; "
            "settings\r\n[Other]\r\nHandleName=other\r\n\r\n[kelvrane]\r\nColour="
            "blue\r\nHandleName=new\r\n"
            "Size=3\r\n\r\n[Last]\r\nX=1");
  EXPECT_EQ(ReadProfileString(m_path, u"Other", u"HandleName", u"-"), u"other");
}

// A new key goes after the last filled line of its section, before the blank line that sets off
// [Last]. A missing section is appended, and X=1 first gets the line end it lacks so that the
// header starts on its own line.
TEST_F(ProfileTest, AddsTheKeyToItsSectionOrTheSectionAtTheEnd) {
  WriteRaw("[Kelvrane]\nColour=blue\n\n[Last]\nX=1");
  ASSERT_TRUE(SetHandle(u"Taro"));
  EXPECT_EQ(ReadRaw(), "[Kelvrane]\nColour=blue\nHandleName=Taro\n\n[Last]\nX=1");

  WriteRaw("[Other]\nX=1");
  ASSERT_TRUE(SetHandle(u"Taro"));
  EXPECT_EQ(ReadRaw(), "[Other]\nX=1\n[Kelvrane]\nHandleName=Taro\n");
}

TEST_F(ProfileTest, DamagedFilesGiveTheDefault) {
  struct Case {
    const char* label;
    // A std::string, because the binary and UTF-16 cases contain zero bytes and give their length
    // explicitly; a C string would end at the first one.
    std::string bytes;
    const char16_t* expected;
    ProfileStatus status = ProfileStatus::kOk;
  } cases[] = {
      {"empty", "", u"nameless"},
      {"no section", "HandleName=Taro\n", u"nameless"},
      {"other section only", "[Other]\nHandleName=Taro\n", u"nameless"},
      {"binary",
       std::string("\x7f"
                   "ELF\0\0[Kelvrane]\nHandleName=Taro\n",
                   33),
       u"nameless", ProfileStatus::kNotText},
      {"invalid UTF-8 is replaced",
       "[Kelvrane]\nHandleName=a\xff"
       "b\n",
       u"a\uFFFDb", ProfileStatus::kNotUtf8},
      {"byte order mark", "\xEF\xBB\xBF[Kelvrane]\nHandleName=Taro\n", u"Taro"},
      {"comment is no key", "[Kelvrane]\n;HandleName=No\n", u"nameless"},
      {"first key wins", "[Kelvrane]\nHandleName=One\nHandleName=Two\n", u"One"},
      {"present but empty", "[Kelvrane]\nHandleName=\n", u""},
      {"unclosed section line", "[Kelvrane\nHandleName=Taro\n", u"nameless"},
      {"too large", "[Kelvrane]\nHandleName=Taro\n" + std::string(kProfileMaxBytes, ';'),
       u"nameless", ProfileStatus::kTooLarge},
      {"UTF-16", std::string("\xFF\xFE[\0K\0]\0", 8), u"nameless", ProfileStatus::kNotText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WriteRaw(c.bytes);
    // No case expects kWriteFailed, so a read that left the status unset would show. The blanks in
    // the names passed below must be ignored for the key to be found.
    ProfileStatus status = ProfileStatus::kWriteFailed;
    EXPECT_EQ(ReadProfileString(m_path, u" Kelvrane", u"HandleName\t", u"nameless", &status),
              CString(c.expected));
    EXPECT_EQ(status, c.status);
  }
  EXPECT_EQ(ReadProfileString("", u"Kelvrane", u"HandleName", u"nameless"), u"nameless");
  EXPECT_EQ(ReadProfileString(m_dir, u"Kelvrane", u"HandleName", u"nameless"),
            u"nameless");  // a folder
}

TEST_F(ProfileTest, FailedWriteLeavesTheOldFileWhole) {
  WriteRaw("[Kelvrane]\nHandleName=Keep\n" + std::string(kProfileMaxBytes, ';'));
  const std::string before = ReadRaw();
  EXPECT_FALSE(SetHandle(u"New"));  // too large to rewrite
  EXPECT_EQ(ReadRaw(), before);

  WriteRaw("[Kelvrane]\nHandleName=Keep\n");
  if (geteuid() != 0) {  // root writes anywhere
    // The file itself stays writable; only its folder refuses new entries, so a write that needs a
    // temporary file beside it must fail. The mode is put back afterwards, or TearDown couldn't
    // remove the folder's content.
    chmod((m_dir + "/kelvrane").c_str(), 0500);
    EXPECT_FALSE(SetHandle(u"New"));
    chmod((m_dir + "/kelvrane").c_str(), 0700);
    EXPECT_EQ(Handle(), u"Keep");
  }
  EXPECT_EQ(FolderEntries(), 1);
  EXPECT_FALSE(WriteProfileString("", u"Kelvrane", u"HandleName", u"x"));
  // A ']' would end the section name early and an '=' would cut the key short, so such names
  // couldn't be read back.
  EXPECT_FALSE(WriteProfileString(m_path, u"Kel]vrane", u"HandleName", u"x"));
  EXPECT_FALSE(WriteProfileString(m_path, u"Kelvrane", u"Handle=Name", u"x"));
}

// The link lies outside the profile's folder. Handle reads the real file, so it shows that the new
// value got there, and lstat shows that the link wasn't replaced by a file.
TEST_F(ProfileTest, WritesThroughASymbolicLink) {
  WriteRaw("[Kelvrane]\nHandleName=Old\n");
  const std::string link = m_dir + "/link.INI";
  ASSERT_EQ(symlink(m_path.c_str(), link.c_str()), 0);
  ASSERT_TRUE(WriteProfileString(link, u"Kelvrane", u"HandleName", u"New"));
  EXPECT_EQ(Handle(), u"New");
  struct stat info {};
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
}

// How the file to be written is laid out before the write.
enum class Layout {
  kFile,            // a plain file, mode 0640
  kReadOnly,        // mode 0400
  kLinkToOwnFile,   // the profile is a symbolic link to a file beside it
  kDanglingLink,    // ... to a file that is not there
  kHardLinked,      // the file has a second name
  kOtherUsersFile,  // owned by another user (only root can lay this out)
  kOtherUsersLink,  // a link owned by another user, to a file of ours (root only)
};

struct WriteCase {
  const char* label;
  Layout layout;
  std::string before;
  std::u16string section, key, value;
  ProfileStatus status;
  std::optional<std::string> after;  // none: the file must be left exactly as it was
};

constexpr uid_t kOtherUser = 65534;  // nobody

TEST_F(ProfileTest, WritesOnlyWhatIsSafeAndChangesNothingElse) {
  const std::string taro = "[Kelvrane]\nHandleName=Taro\n";
  const std::string jiro = "[Kelvrane]\nHandleName=Jiro\n";
  // An unchanged value is kOk even on a read-only file, since nothing needs writing. In the
  // Shift-JIS case the bytes 96 BC 91 4F read as three U+FFFD and an O (0x4F); writing that text
  // would lose the original bytes, so the status is kNotUtf8 and the file stays. The case with one
  // zero byte counts 13 characters so that the zero is included.
  const WriteCase cases[] = {
      {"same value leaves the file alone", Layout::kFile,
       "[Kelvrane]\r\nHandleName = Taro \r\n; my note", u"Kelvrane", u"HandleName", u"Taro",
       ProfileStatus::kOk, std::nullopt},
      {"a new value changes its line alone", Layout::kFile, "; my note\n" + taro + "[Other]\nX=1",
       u"Kelvrane", u"HandleName", u"Jiro", ProfileStatus::kOk,
       "; my note\n" + jiro + "[Other]\nX=1"},
      {"Shift-JIS, written back as read", Layout::kFile,
       "[Kelvrane]\nHandleName=\x96\xbc\x91\x4f\n", u"Kelvrane", u"HandleName",
       u"\uFFFD\uFFFD\uFFFDO", ProfileStatus::kNotUtf8, std::nullopt},
      {"one zero byte", Layout::kFile, std::string("[Other]\nX=1\n\0\n", 13) + taro, u"Kelvrane",
       u"HandleName", u"nameless", ProfileStatus::kNotText, std::nullopt},
      {"UTF-16", Layout::kFile, std::string("\xFF\xFE[\0K\0]\0", 8), u"Kelvrane", u"HandleName",
       u"Taro", ProfileStatus::kNotText, std::nullopt},
      {"over the size cap", Layout::kFile, taro + std::string(kProfileMaxBytes, ';'), u"Kelvrane",
       u"HandleName", u"Jiro", ProfileStatus::kTooLarge, std::nullopt},
      {"read-only", Layout::kReadOnly, taro, u"Kelvrane", u"HandleName", u"Jiro",
       ProfileStatus::kReadOnly, std::nullopt},
      {"read-only, value unchanged", Layout::kReadOnly, taro, u"Kelvrane", u"HandleName", u"Taro",
       ProfileStatus::kOk, std::nullopt},
      {"link to our own file: written through", Layout::kLinkToOwnFile, taro, u"Kelvrane",
       u"HandleName", u"Jiro", ProfileStatus::kOk, jiro},
      {"dangling link", Layout::kDanglingLink, "", u"Kelvrane", u"HandleName", u"Jiro",
       ProfileStatus::kDanglingLink, std::nullopt},
      {"hard-linked file", Layout::kHardLinked, taro, u"Kelvrane", u"HandleName", u"Jiro",
       ProfileStatus::kHardLinked, std::nullopt},
      {"blanks around the names", Layout::kFile, taro, u" Kelvrane ", u"\tHandleName ", u"Jiro",
       ProfileStatus::kOk, jiro},
      {"key that would read as a section", Layout::kFile, taro, u"Kelvrane", u"[Handle", u"x]",
       ProfileStatus::kBadName, std::nullopt},
      {"key that would read as a comment", Layout::kFile, taro, u"Kelvrane", u";Handle", u"x",
       ProfileStatus::kBadName, std::nullopt},
      {"control character in a name", Layout::kFile, taro, u"Kel\x01vrane", u"HandleName", u"x",
       ProfileStatus::kBadName, std::nullopt},
      {"root writing another user's file keeps it theirs", Layout::kOtherUsersFile, taro,
       u"Kelvrane", u"HandleName", u"Jiro", ProfileStatus::kOk, jiro},
      {"another user's link to our file", Layout::kOtherUsersLink, taro, u"Kelvrane", u"HandleName",
       u"Jiro", ProfileStatus::kNotOwned, std::nullopt},
  };
  const bool root = geteuid() == 0;
  const std::string real = m_dir + "/kelvrane/real.INI";
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.label);
    if (!root && (c.layout == Layout::kOtherUsersFile || c.layout == Layout::kOtherUsersLink))
      continue;
    // Starts each case from nothing: a file left at mode 0400 or a link would otherwise be in
    // WriteRaw's way. second.INI lies outside the folder and needs removing by name.
    ASSERT_EQ(std::system(("rm -rf '" + m_dir + "/kelvrane' '" + m_dir + "/second.INI'").c_str()),
              0);
    WriteRaw(c.before);
    std::string target = m_path;  // the file whose bytes, owner and mode count
    switch (c.layout) {
      case Layout::kFile:
        chmod(m_path.c_str(), 0640);
        break;
      case Layout::kReadOnly:
        chmod(m_path.c_str(), 0400);
        break;
      case Layout::kHardLinked:
        ASSERT_EQ(link(m_path.c_str(), (m_dir + "/second.INI").c_str()), 0);
        break;
      case Layout::kOtherUsersFile:
        ASSERT_EQ(chown(m_path.c_str(), kOtherUser, kOtherUser), 0);
        break;
      case Layout::kDanglingLink:
        // Without the file, the link made below points at nothing, as real.INI isn't created in
        // this case.
        std::remove(m_path.c_str());
        [[fallthrough]];
      case Layout::kLinkToOwnFile:
      case Layout::kOtherUsersLink:
        if (c.layout != Layout::kDanglingLink) {
          ASSERT_EQ(rename(m_path.c_str(), real.c_str()), 0);
        }
        ASSERT_EQ(symlink("real.INI", m_path.c_str()), 0);
        if (c.layout == Layout::kOtherUsersLink) {
          // lchown changes the link's owner; chown would follow it and change real.INI.
          ASSERT_EQ(lchown(m_path.c_str(), kOtherUser, kOtherUser), 0);
        }
        target = real;
        break;
    }
    struct stat before {
    }, link_before{};
    // stat follows links and describes the file that holds the bytes, while lstat below describes
    // the profile's name itself. For the dangling link existed is false and must stay so after the
    // write.
    const bool existed = stat(target.c_str(), &before) == 0;
    ASSERT_EQ(lstat(m_path.c_str(), &link_before), 0);
    const int entries = FolderEntries();

    ProfileStatus status = ProfileStatus::kWriteFailed;
    EXPECT_EQ(WriteProfileString(m_path, c.section, c.key, c.value, &status),
              c.status == ProfileStatus::kOk);
    EXPECT_EQ(status, c.status) << ProfileStatusText(status);

    struct stat after {
    }, link_after{};
    ASSERT_EQ(stat(target.c_str(), &after) == 0, existed);
    ASSERT_EQ(lstat(m_path.c_str(), &link_after), 0);
    EXPECT_EQ(link_after.st_mode & S_IFMT, link_before.st_mode & S_IFMT);  // a link stays a link
    EXPECT_EQ(FolderEntries(), entries);  // no temporary file stays, no file appears
    if (!existed) continue;
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.after.value_or(c.before));
    // A file put in place of the old one would start with the writer's owner and a mode of its
    // own, so these show that both were carried over: 0640 for a plain file and, when root writes,
    // kOtherUser.
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    if (c.after) {
      EXPECT_EQ(ReadProfileString(m_path, c.section, c.key, u"-"), CString(c.value));
    } else {
      // A replacement file would have another inode number, so an equal one shows that a refused
      // or needless write didn't swap the file.
      EXPECT_EQ(after.st_ino, before.st_ino) << "rewritten";
    }
  }
}

TEST(ProfileFilePathTest, ConfigHomeThenHome) {
  const char* old_config = std::getenv("XDG_CONFIG_HOME");
  const char* old_home = std::getenv("HOME");
  // Copies, because setenv and unsetenv may invalidate what getenv returned.
  const std::string saved_config = old_config ? old_config : "",
                    saved_home = old_home ? old_home : "";

  setenv("XDG_CONFIG_HOME", "/cfg/", 1);
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(ProfileFilePath(), "/cfg/kelvrane/kelvrane.INI");
  setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
  EXPECT_EQ(ProfileFilePath(), "/home/u/.config/kelvrane/kelvrane.INI");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(ProfileFilePath(), "/home/u/.config/kelvrane/kelvrane.INI");
  // With neither variable usable there is no path; given the empty result, reads return the
  // default and writes fail.
  unsetenv("HOME");
  EXPECT_EQ(ProfileFilePath(), "");

  // Both variables are unset by now, so one that wasn't set before needs nothing more.
  if (old_config) setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
  if (old_home) setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
}  // namespace kelvrane
