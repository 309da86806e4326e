/*
 * Checks the limits CheckThreadCount puts on the number of threads, 1 to 1024 and at most twice
 * the number of processors, and the messages its refusals lead to.
 */
#include "common/thread_count.h"

#include <string>

#include <gtest/gtest.h>

#include "common/messages.h"
#include "common/utf.h"

namespace kelvrane {
namespace {

TEST(ThreadCount, Check) {
  // The fixed range is checked first: 1025 threads on 2048 processors is out_of_range, though
  // twice 2048 would allow it. With INT32_MAX processors the doubling must not overflow, and 0
  // processors allow not even one thread.
  const struct {
    int32_t threads;
    int32_t processors;
    std::string code;  // Status::CodeName()
  } kCases[] = {
      {1, 1, "ok"},
      {2, 1, "ok"},
      {3, 1, "too_many_threads"},
      {8, 4, "ok"},
      {9, 4, "too_many_threads"},
      {0, 4, "out_of_range"},
      {-1, 4, "out_of_range"},
      {1025, 2048, "out_of_range"},
      {1024, 512, "ok"},
      {1, 0, "too_many_threads"},
      {1024, INT32_MAX, "ok"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.processors << " processors");
    EXPECT_EQ(CheckThreadCount(c.threads, c.processors).CodeName(), c.code);
  }
}

// The window words both refusals exactly as before; the command line gets
// the figures that the window's sentence leaves out.
TEST(ThreadCount, RefusalsCarryTheirLimits) {
  const Status range = CheckThreadCount(0, 4);
  EXPECT_EQ(range.lower(), 1);
  EXPECT_EQ(range.upper(), 1024);
  EXPECT_EQ(UserMessage(range), u"1 から 1024 までの整数を入力してください。");

  // 2 processors allow 4 threads, so 5 is refused with 4 as the upper limit.
  const Status too_many = CheckThreadCount(5, 2);
  EXPECT_EQ(too_many.upper(), 4);
  EXPECT_NE(too_many.message().find("at most 4"), std::string::npos) << too_many.message();
  EXPECT_EQ(UserMessage(too_many), u"ｽﾚｯﾄﾞの数はﾌﾟﾛｾｯｻの数の２倍までに設定してください。");
}

}  // namespace
}  // namespace kelvrane
