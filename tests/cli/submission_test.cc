#include "cli/submission.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "common/profile.h"
#include "publish/result_url.h"

namespace kelvrane {
namespace {

TEST(ChooseHandleNameTest, OptionThenProfileThenNameless) {
  char dir[] = "/tmp/kelvrane_cli_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/kelvrane/kelvrane.INI";

  EXPECT_EQ(ChooseHandleName(std::nullopt, path), u"nameless");
  EXPECT_EQ(ChooseHandleName(std::nullopt, ""), u"nameless");
  ASSERT_TRUE(WriteProfileString(path, kProfileSection, kProfileHandleNameKey, u"保存した名前"));
  EXPECT_EQ(ChooseHandleName(std::nullopt, path), u"保存した名前");
  EXPECT_EQ(ChooseHandleName(CString(u"Given"), path), u"Given");
  EXPECT_EQ(ChooseHandleName(CString(), path), u"");

  ASSERT_EQ(std::system(("rm -rf '" + std::string(dir) + "'").c_str()), 0);
}

TEST(HandleNameRefusalTest, LengthThenCharacters) {
  const CString limit(32, u'x');
  EXPECT_EQ(HandleNameRefusal(limit), u"");
  EXPECT_EQ(HandleNameRefusal(limit + u"x"), u"32 文字以内で入力してください。");
  EXPECT_EQ(HandleNameRefusal(limit + u"&"), u"32 文字以内で入力してください。");
  EXPECT_EQ(HandleNameRefusal(u"a!"), kMsgHandleNameChars);
  EXPECT_EQ(HandleNameRefusal(u"Taro+Hanako"), u"");
  EXPECT_EQ(HandleNameRefusal(u""), u"");
  // A character is a UTF-16 code unit: 16 characters outside the BMP are 32.
  CString astral;
  for (int i = 0; i < 16; ++i) astral += u"\U0001F600";
  EXPECT_EQ(HandleNameRefusal(astral), u"");
  EXPECT_NE(HandleNameRefusal(astral + u"a"), u"");
}

}  // namespace
}  // namespace kelvrane
