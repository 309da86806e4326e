// The profile's file layer on Windows: wide paths, whole replacement, and the
// one-time carry-over of a name from where earlier versions kept it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "common/profile.h"

namespace kelvrane {
namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own. The profile lies one level deeper, in a folder the first
// write has to create.
class ProfileWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder whose name the ANSI code page can't hold: paths must go wide.
    m_dir = fs::temp_directory_path() /
            (L"kelvrane_プロファイル_" + std::to_wstring(std::random_device{}()));
    ASSERT_TRUE(fs::create_directory(m_dir));
    m_path = m_dir / L"kelvrane" / L"kelvrane.INI";
  }
  void TearDown() override { fs::remove_all(m_dir); }

  // The profile functions take the path as UTF-8 in a std::string. u8string gives the bytes as
  // char8_t, which are copied to char one by one; path.string() would go through the ANSI code
  // page.
  std::string Utf8(const fs::path& path) const {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  }
  std::string ReadRaw() const {
    std::ifstream in(m_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  int FolderEntries() const {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_path.parent_path())) ++count;
    return count;
  }

  fs::path m_dir, m_path;
};

TEST_F(ProfileWindowsTest, WritesUtf8ThroughWidePathsAndReplacesWhole) {
  const std::string path = Utf8(m_path);
  ASSERT_TRUE(WriteProfileString(path, u"Kelvrane", u"HandleName", u"保存した名前"));
  // Six characters of three UTF-8 bytes each, then a plain \n: the file is read in binary mode, so
  // an added \r would show.
  EXPECT_EQ(ReadRaw(),
            "[Kelvrane]\nHandleName="
            "\xE4\xBF\x9D\xE5\xAD\x98\xE3\x81\x97\xE3\x81\x9F\xE5\x90\x8D\xE5\x89\x8D\n");
  EXPECT_EQ(ReadProfileString(path, u"Kelvrane", u"HandleName", u"nameless"), u"保存した名前");

  // A second value replaces the file, keeps the rest and leaves nothing behind.
  ASSERT_TRUE(WriteProfileString(path, u"Other", u"Key", u"x"));
  ASSERT_TRUE(WriteProfileString(path, u"Kelvrane", u"HandleName", u"ｶﾀｶﾅ"));
  EXPECT_EQ(ReadProfileString(path, u"Kelvrane", u"HandleName", u"nameless"), u"ｶﾀｶﾅ");
  EXPECT_EQ(ReadProfileString(path, u"Other", u"Key", u""), u"x");
  EXPECT_EQ(FolderEntries(), 1);
}

TEST_F(ProfileWindowsTest, ReadOnlyFileIsLeftAlone) {
  const std::string path = Utf8(m_path);
  ASSERT_TRUE(WriteProfileString(path, u"Kelvrane", u"HandleName", u"old"));
  const std::string before = ReadRaw();
  ASSERT_TRUE(SetFileAttributesW(m_path.c_str(), FILE_ATTRIBUTE_READONLY));
  ProfileStatus status = ProfileStatus::kOk;
  EXPECT_FALSE(WriteProfileString(path, u"Kelvrane", u"HandleName", u"new", &status));
  EXPECT_EQ(status, ProfileStatus::kReadOnly);
  // Lifted again before TearDown has to delete the file.
  SetFileAttributesW(m_path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadRaw(), before);
  EXPECT_EQ(FolderEntries(), 1);
}

// Earlier versions kept the profile in the Windows folder (UTF-16 there).
class EarlierProfileTest : public ProfileWindowsTest {
 protected:
  // Points the two environment variables into the temporary folder, so the program's own profile
  // path and the VirtualStore lookup land there, then plants an earlier UTF-16 profile in the
  // Windows folder.
  void SetUp() override {
    ProfileWindowsTest::SetUp();
    const wchar_t* appdata = _wgetenv(L"APPDATA");
    // Copied before the variable is changed, as the pointer may not stay valid. An unset variable
    // leaves the member empty.
    if (appdata != nullptr) m_saved_appdata = appdata;
    ASSERT_EQ(_wputenv_s(L"APPDATA", m_dir.c_str()), 0);
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (local != nullptr) m_saved_local = local;
    ASSERT_EQ(_wputenv_s(L"LOCALAPPDATA", (m_dir / L"local").c_str()), 0);
    wchar_t windows[MAX_PATH + 1] = {};
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH + 1), 0u);
    m_earlier = fs::path(windows) / L"kelvrane.INI";
    ASSERT_FALSE(fs::exists(m_earlier)) << "a real earlier profile is in the way";
    std::ofstream out(m_earlier, std::ios::binary);
    // char16_t units written as raw bytes, two each, give UTF-16 in the machine's little-endian
    // order; U+FEFF at the start becomes the bytes FF FE.
    const std::u16string text = u"\xFEFF[Kelvrane]\r\nHandleName=以前の名前\r\n";
    out.write(reinterpret_cast<const char*>(text.data()),
              static_cast<std::streamsize>(text.size() * 2));
  }
  void TearDown() override {
    fs::remove(m_earlier);
    // Setting an empty value removes the variable, so one that wasn't set before is unset again.
    _wputenv_s(L"APPDATA", m_saved_appdata.c_str());
    _wputenv_s(L"LOCALAPPDATA", m_saved_local.c_str());
    ProfileWindowsTest::TearDown();
  }

  // The copy a standard user's writes to the Windows folder went to.
  fs::path VirtualStoreCopy() const {
    wchar_t windows[MAX_PATH + 1] = {};
    GetWindowsDirectoryW(windows, MAX_PATH + 1);
    // The path below VirtualStore has no drive: skipping 3 characters turns C:\Windows into
    // Windows. An absolute path on the right of / would replace what stands before it.
    return m_dir / L"local" / L"VirtualStore" / std::wstring(windows + 3) / L"kelvrane.INI";
  }

  fs::path m_earlier;
  std::wstring m_saved_appdata, m_saved_local;
};

// No profile exists at first, so the name comes from the earlier file. Once the program's profile
// has its own HandleName, that one wins. A key found in neither gives the caller's default, before
// and after the write.
TEST_F(EarlierProfileTest, CarriesTheNameOverUntilTheProfileIsWritten) {
  const std::string path = ProfileFilePath();
  ASSERT_EQ(path, Utf8(m_dir / L"kelvrane" / L"kelvrane.INI"));
  EXPECT_EQ(ReadProfileString(path, u"Kelvrane", u"HandleName", u"nameless"), u"以前の名前");
  EXPECT_EQ(ReadProfileString(path, u"Kelvrane", u"Missing", u"default"), u"default");
  // Only the program's own profile inherits it.
  EXPECT_EQ(
      ReadProfileString(Utf8(m_dir / L"elsewhere.INI"), u"Kelvrane", u"HandleName", u"nameless"),
      u"nameless");

  ASSERT_TRUE(WriteProfileString(path, u"Kelvrane", u"HandleName", u"新しい名前"));
  EXPECT_EQ(ReadProfileString(path, u"Kelvrane", u"HandleName", u"nameless"), u"新しい名前");
  ASSERT_TRUE(WriteProfileString(path, u"Kelvrane", u"Other", u"x"));
  EXPECT_EQ(ReadProfileString(path, u"Kelvrane", u"Missing", u"default"), u"default");
  // The earlier file is never written.
  EXPECT_EQ(fs::file_size(m_earlier),
            2u * std::u16string(u"\xFEFF[Kelvrane]\r\nHandleName=以前の名前\r\n").size());
}

// The program's profile isn't written here, so both reads come from the earlier files. The copy is
// plain text without a byte order mark, unlike the UTF-16 file in the Windows folder, and both
// must be understood.
TEST_F(EarlierProfileTest, TheVirtualStoreCopyComesFirst) {
  const fs::path store = VirtualStoreCopy();
  fs::create_directories(store.parent_path());
  // The unnamed stream is closed at the end of the statement, so the text is in the file before
  // the read.
  std::ofstream(store, std::ios::binary) << "[Kelvrane]\r\nHandleName=stored\r\n";
  const std::string path = ProfileFilePath();
  EXPECT_EQ(ReadProfileString(path, u"Kelvrane", u"HandleName", u"nameless"), u"stored");
  // A copy without the key leaves the Windows folder's value.
  std::ofstream(store, std::ios::binary) << "[Kelvrane]\r\nOther=x\r\n";
  EXPECT_EQ(ReadProfileString(path, u"Kelvrane", u"HandleName", u"nameless"), u"以前の名前");
}

}  // namespace
}  // namespace kelvrane
