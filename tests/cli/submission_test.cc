#include "cli/submission.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "common/profile.h"

namespace kelvrane {
namespace {

TEST(ChooseHandleNameTest, OptionThenProfileThenNameless) {
  char dir[] = "/tmp/kelvrane_cli_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/kelvrane/kelvrane.INI";

  EXPECT_EQ(ChooseHandleName(std::nullopt, path).name, u"nameless");
  EXPECT_EQ(ChooseHandleName(std::nullopt, "").name, u"nameless");
  ASSERT_TRUE(WriteProfileString(path, kProfileSection, kProfileHandleNameKey, u"保存した名前"));
  const HandleChoice stored = ChooseHandleName(std::nullopt, path);
  EXPECT_EQ(stored.name, u"保存した名前");
  EXPECT_EQ(stored.profile_path, path);  // a refusal must say where the name came from
  const HandleChoice given = ChooseHandleName(CString(u"Given"), path);
  EXPECT_EQ(given.name, u"Given");
  EXPECT_FALSE(given.FromProfile());
  EXPECT_EQ(ChooseHandleName(CString(), path).name, u"");

  ASSERT_EQ(std::system(("rm -rf '" + std::string(dir) + "'").c_str()), 0);
}

}  // namespace
}  // namespace kelvrane
