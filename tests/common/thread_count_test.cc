#include "common/thread_count.h"

#include <gtest/gtest.h>

#include "common/messages.h"
#include "common/utf.h"

namespace kelvrane {
namespace {

using Code = Status::Code;

TEST(ThreadCount, Check) {
  const struct {
    int32_t threads;
    int32_t processors;
    Code code;
  } kCases[] = {
      {1, 1, Code::kOk},
      {2, 1, Code::kOk},
      {3, 1, Code::kTooManyThreads},
      {8, 4, Code::kOk},
      {9, 4, Code::kTooManyThreads},
      {0, 4, Code::kOutOfRange},
      {-1, 4, Code::kOutOfRange},
      {1025, 2048, Code::kOutOfRange},
      {1024, 512, Code::kOk},
      {1, 0, Code::kTooManyThreads},
      {1024, INT32_MAX, Code::kOk},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.processors << " processors");
    EXPECT_EQ(CheckThreadCount(c.threads, c.processors).code(), c.code);
  }
}

// The window words both refusals exactly as before; the command line gets
// the figures that the window's sentence leaves out.
TEST(ThreadCount, RefusalsCarryTheirLimits) {
  const Status range = CheckThreadCount(0, 4);
  EXPECT_EQ(range.lower(), 1);
  EXPECT_EQ(range.upper(), 1024);
  EXPECT_EQ(UserMessage(range), u"1 から 1024 までの整数を入力してください。");

  const Status too_many = CheckThreadCount(5, 2);
  EXPECT_EQ(too_many.upper(), 4);
  EXPECT_NE(too_many.message().find("at most 4"), std::string::npos) << too_many.message();
  EXPECT_EQ(UserMessage(too_many), u"ｽﾚｯﾄﾞの数はﾌﾟﾛｾｯｻの数の２倍までに設定してください。");
}

}  // namespace
}  // namespace kelvrane
