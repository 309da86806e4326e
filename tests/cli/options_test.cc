#include "cli/options.h"

#include <gtest/gtest.h>

namespace kelvrane {
namespace {

TEST(CliOptionsTest, SubmissionOptions) {
  CliOptions o;
  std::string error;
  ASSERT_TRUE(ParseCliOptions({"--handle", "名前 +1", "--send", "--print-url", "--json"}, &o, &error)) << error;
  EXPECT_EQ(o.handle, CString(u"名前 +1"));
  EXPECT_TRUE(o.send);
  EXPECT_TRUE(o.print_url);
  EXPECT_FALSE(o.view);
  EXPECT_TRUE(o.json);

  CliOptions p;
  ASSERT_TRUE(ParseCliOptions({"--handle=", "--view", "--threads=2"}, &p, &error)) << error;
  EXPECT_EQ(p.handle, CString());
  EXPECT_TRUE(p.view);
  EXPECT_FALSE(p.send);

  CliOptions q;
  ASSERT_TRUE(ParseCliOptions({}, &q, &error));
  EXPECT_FALSE(q.handle.has_value());

  CliOptions r;
  EXPECT_FALSE(ParseCliOptions({"--handle"}, &r, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace kelvrane
