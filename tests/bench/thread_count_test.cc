/*
 * Checks which thread counts are accepted for a given processor count, and the exact message for
 * each refusal.
 */
#include "bench/thread_count.h"

#include <gtest/gtest.h>

#include "common/messages.h"

namespace kelvrane {
namespace {

TEST(ThreadCount, Check) {
  const CString kRange = u"1 から 1024 までの整数を入力してください。";
  const CString kTooMany = u"ｽﾚｯﾄﾞの数はﾌﾟﾛｾｯｻの数の２倍までに設定してください。";
  // The range message wins over the processor limit: 1025 threads on 2048 processors gets kRange.
  // Doubling INT32_MAX processors would overflow 32 bits.
  const struct { int32_t threads; int32_t processors; CString message; } kCases[] = {
      {1, 1, u""},     {2, 1, u""},        {3, 1, kTooMany},  {8, 4, u""},       {9, 4, kTooMany},
      {0, 4, kRange},  {-1, 4, kRange},    {1025, 2048, kRange}, {1024, 512, u""}, {1, 0, kTooMany},
      {1024, INT32_MAX, u""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.processors << " processors");
    EXPECT_EQ(CheckThreadCount(c.threads, c.processors), c.message);
  }
}

}  // namespace
}  // namespace kelvrane
