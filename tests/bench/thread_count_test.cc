#include "bench/thread_count.h"

#include <gtest/gtest.h>

#include "common/messages.h"

namespace kelvrane {
namespace {

TEST(ThreadCount, Check) {
  const CString kRange = u"1 から 1024 までの整数を入力してください。";
  const CString kTooMany = u"ｽﾚｯﾄﾞの数はﾌﾟﾛｾｯｻの数の２倍までに設定してください。";
  const struct { int32_t threads; int32_t processors; CString message; } kCases[] = {
      {1, 1, u""},     {2, 1, u""},        {3, 1, kTooMany},  {8, 4, u""},       {9, 4, kTooMany},
      {0, 4, kRange},  {-1, 4, kRange},    {1025, 2048, kRange}, {1024, 512, u""}, {1, 0, kTooMany},
      {1024, INT32_MAX, u""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.processors << " processors");
    EXPECT_TRUE(CheckThreadCount(c.threads, c.processors) == c.message);
  }
}

TEST(ThreadCount, Parse) {
  const struct { const char16_t* text; bool ok; int32_t value; } kCases[] = {
      {u"4", true, 4},         {u" 12 ", true, 12},     {u"+7", true, 7},           {u"-1", true, -1},
      {u"0", true, 0},         {u"2147483647", true, INT32_MAX}, {u"-2147483648", true, INT32_MIN},
      {u"2147483648", false, 0}, {u"99999999999999999999", false, 0}, {u"", false, 0}, {u" ", false, 0},
      {u"abc", false, 0},      {u"4x", false, 0},       {u"4 4", false, 0},         {u"+", false, 0},
      {u"４", false, 0},        // full-width digits are no number
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - kCases));
    int32_t value = -999;
    EXPECT_EQ(ParseThreadCount(c.text, &value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

}  // namespace
}  // namespace kelvrane
