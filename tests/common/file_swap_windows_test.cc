// The last step of replacing a file, with ReplaceFileW failing as the system
// documents it: whatever happens, the target's name keeps a whole file.
#include "common/file_swap_windows.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace kelvrane {
namespace {

namespace fs = std::filesystem;

// What a failing ReplaceFileW leaves behind, per its documentation.
enum class Leaves {
  kBothInPlace,     // old and new keep their names
  kOldUnderBackup,  // the old file was moved to the backup name
  kReplacedAnyway,  // the call did its work and still reported an error
};

struct FaultCase {
  const char* label;
  uint32_t error;
  Leaves leaves;
  int failures;          // calls that fail before one succeeds; -1 every call
  const char* expected;  // content of the target afterwards
  bool replaced;
};

class FileSwapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir =
        fs::temp_directory_path() / (L"kelvrane_swap_" + std::to_wstring(std::random_device{}()));
    ASSERT_TRUE(fs::create_directory(m_dir));
    m_target = m_dir / L"kelvrane.INI";
    m_replacement = m_dir / L"kelvrane.INI.new";
  }
  void TearDown() override { fs::remove_all(m_dir); }

  static void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  int Entries() const {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_dir)) ++count;
    return count;
  }

  fs::path m_dir, m_target, m_replacement;
};

TEST_F(FileSwapTest, TheTargetKeepsAWholeFileOnEveryFailure) {
  const FaultCase cases[] = {
      {"sharing violation, then free", ERROR_SHARING_VIOLATION, Leaves::kBothInPlace, 2, "new",
       true},
      {"lock violation, then free", ERROR_LOCK_VIOLATION, Leaves::kBothInPlace, 1, "new", true},
      {"held for good", ERROR_SHARING_VIOLATION, Leaves::kBothInPlace, -1, "old", false},
      {"access denied for good", ERROR_ACCESS_DENIED, Leaves::kBothInPlace, -1, "old", false},
      {"replaced file not removed", ERROR_UNABLE_TO_REMOVE_REPLACED, Leaves::kBothInPlace, -1,
       "old", false},
      {"replacement not renamed", ERROR_UNABLE_TO_MOVE_REPLACEMENT, Leaves::kBothInPlace, -1, "old",
       false},
      {"old moved aside, new not moved", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2,
       Leaves::kOldUnderBackup, -1, "old", false},
      {"old moved aside while held, then free", ERROR_SHARING_VIOLATION, Leaves::kOldUnderBackup, 1,
       "new", true},
      {"disk full", ERROR_DISK_FULL, Leaves::kOldUnderBackup, -1, "old", false},
      {"share can't replace: moved instead", ERROR_NOT_SUPPORTED, Leaves::kBothInPlace, -1, "new",
       true},
      {"error reported after the work", ERROR_GEN_FAILURE, Leaves::kReplacedAnyway, -1, "new",
       false},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.label);
    Write(m_target, "old");
    Write(m_replacement, "new");
    int calls = 0;
    const ReplaceFileCall faulty = [&](const std::wstring& target, const std::wstring& replacement,
                                       const std::wstring& backup) -> uint32_t {
      if (c.failures >= 0 && calls++ >= c.failures)
        return SystemReplaceFile(target, replacement, backup);
      switch (c.leaves) {
        case Leaves::kBothInPlace:
          break;
        case Leaves::kOldUnderBackup:
          if (!MoveFileW(target.c_str(), backup.c_str())) return GetLastError();
          break;
        case Leaves::kReplacedAnyway:
          if (SystemReplaceFile(target, replacement, backup) != 0) return GetLastError();
          break;
      }
      return c.error;
    };
    const uint32_t result = SwapInReplacement(m_target.wstring(), m_replacement.wstring(), faulty);
    EXPECT_EQ(result == 0, c.replaced) << "error " << result;
    EXPECT_EQ(Read(m_target), c.expected);
    // No backup stays behind; the replacement is gone once it took the name.
    fs::remove(m_replacement);
    EXPECT_EQ(Entries(), 1);
  }
}

}  // namespace
}  // namespace kelvrane
