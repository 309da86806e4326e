/*
 * Checks which source gives the handle name: an explicit option, then the stored profile value,
 * then "nameless". A temporary folder holds the profile, so the user's own one isn't touched.
 */
#include "cli/submission.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "common/profile.h"

namespace kelvrane {
namespace {

TEST(ChooseHandleNameTest, OptionThenProfileThenNameless) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("kelvrane_cli_" + std::to_string(std::random_device{}()));
  ASSERT_TRUE(std::filesystem::create_directory(dir));
  // The inner folder doesn't exist yet; WriteProfileString has to create it.
  const std::string path = (dir / "kelvrane" / "kelvrane.INI").string();

  EXPECT_EQ(ChooseHandleName(std::nullopt, path).name, u"nameless");
  EXPECT_EQ(ChooseHandleName(std::nullopt, "").name, u"nameless");
  ASSERT_TRUE(WriteProfileString(path, kProfileSection, kProfileHandleNameKey, u"保存した名前"));
  const HandleChoice stored = ChooseHandleName(std::nullopt, path);
  EXPECT_EQ(stored.name, u"保存した名前");
  EXPECT_EQ(stored.profile_path, path);  // a refusal must say where the name came from
  const HandleChoice given = ChooseHandleName(CString(u"Given"), path);
  EXPECT_EQ(given.name, u"Given");
  EXPECT_FALSE(given.FromProfile());
  // An empty option still counts as given and hides the stored name.
  EXPECT_EQ(ChooseHandleName(CString(), path).name, u"");

  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kelvrane
