/*
 * Checks the text going into and out of the command line without starting a process. Argument
 * lists go through ParseCliOptions, which either fills a CliOptions and returns true or returns
 * false with a CliRefusal that holds the subject and a status. The remaining tests compare the
 * help text with the program's limits, and the terminal and JSON escapers with exact expected
 * bytes. Tests share no state.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include "cli/json.h"
#include "cli/terminal_text.h"
#include "common/thread_count.h"

namespace kelvrane {
namespace {

TEST(CliOptionsTest, SubmissionOptions) {
  CliOptions o;
  CliRefusal refusal;
  ASSERT_TRUE(ParseCliOptions({"--handle", "名前 +1", "--print-url", "--json"}, &o, &refusal))
      << refusal.status.message();
  EXPECT_EQ(o.handle, CString(u"名前 +1"));
  EXPECT_TRUE(o.print_url);
  EXPECT_FALSE(o.view);
  EXPECT_TRUE(o.json);

  CliOptions p;
  // The "=" form takes whatever follows it as the value, so a handle may begin with dashes. As two
  // separate words, "--handle" "--json" is refused for lack of a value.
  ASSERT_TRUE(ParseCliOptions({"--handle=--json", "--threads=2", "--runs", "3"}, &p, &refusal));
  EXPECT_EQ(p.handle, CString(u"--json"));  // asked for explicitly
  EXPECT_EQ(p.threads_text, CString(u"2"));
  EXPECT_EQ(p.RunCount(), 3);

  CliOptions q;
  ASSERT_TRUE(ParseCliOptions({}, &q, &refusal));
  // An absent handle stays distinct from an empty one, while an absent run count reads as 1.
  EXPECT_FALSE(q.handle.has_value());
  EXPECT_EQ(q.RunCount(), 1);

  CliOptions v;
  // --json is accepted beside --view only because --print-url is there too; the refusal table has
  // the pair without it.
  ASSERT_TRUE(ParseCliOptions({"--view", "--print-url", "--json"}, &v, &refusal));
}

// Every refusal names what it concerns, so the user sees which word to fix.
TEST(CliOptionsTest, RefusalsNameTheOption) {
  // The subject doesn't depend on word order: --view is named when it follows --per-processor, yet
  // --send is named whether --view comes before it or not.
  const struct {
    std::vector<std::string> args;
    const char* subject;
    std::string code;  // Status::CodeName()
  } kCases[] = {
      {{"--handle"}, "--handle", "usage"},
      {{"--handle", "--json"}, "--handle", "usage"},  // not a name
      {{"--threads", "--runs", "2"}, "--threads", "usage"},
      {{"--runs", "x"}, "--runs", "not_integer"},
      {{"--runs", "0"}, "--runs", "out_of_range"},
      {{"--runs=1001"}, "--runs", "out_of_range"},
      {{"--bogus"}, "--bogus", "usage"},
      {{"--send", "--print-url"}, "--print-url", "usage"},
      {{"--view", "--send"}, "--send", "usage"},
      {{"--view", "--threads", "3"}, "--threads", "usage"},
      {{"--view", "--runs", "3"}, "--runs", "usage"},
      {{"--view", "--handle", "x"}, "--handle", "usage"},
      {{"--json", "--view"}, "--json", "usage"},
      {{"--per-processor", "--send"}, "--send", "usage"},
      {{"--print-url", "--per-processor"}, "--print-url", "usage"},
      {{"--per-processor", "--view"}, "--view", "usage"},
      {{"--per-processor", "--threads", "2"}, "--threads", "usage"},
      {{"--per-processor", "--runs", "2"}, "--runs", "usage"},
      // An option echoed back reaches the terminal without its controls.
      {{"--x\x1b]0;owned\x07"}, "--x\\x1B]0;owned\\x07", "usage"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // Fresh objects for each case, so no option or refusal carries over from the one before.
    CliOptions o;
    CliRefusal refusal;
    ASSERT_FALSE(ParseCliOptions(c.args, &o, &refusal));
    EXPECT_EQ(refusal.subject, c.subject);
    EXPECT_EQ(refusal.status.CodeName(), c.code);
    EXPECT_FALSE(refusal.status.message().empty());
  }
}

TEST(CliOptionsTest, HelpAndVersionAreNeverRefusedForTheirCompany) {
  CliOptions o;
  CliRefusal refusal;
  EXPECT_TRUE(ParseCliOptions({"--view", "--send", "--help"}, &o, &refusal));
  EXPECT_TRUE(o.help);
  CliOptions p;
  EXPECT_TRUE(ParseCliOptions({"--version", "--send", "--print-url"}, &p, &refusal));
  EXPECT_TRUE(p.version);
}

TEST(CliOptionsTest, UsageShowsTheLimitsTheProgramChecks) {
  const std::string usage = CliUsage();
  // The first two figures follow their constants; the literal ones must be edited here when the
  // help text changes.
  for (const std::string& figure :
       {std::to_string(kMaxThreads), std::to_string(kMaxRuns), std::string("32"),
        std::string("90%"), std::string("3000 ms"), std::string("65536")}) {
    EXPECT_NE(usage.find(figure), std::string::npos) << figure;
  }
}

TEST(TerminalSafeTest, EscapesWhatATerminalWouldActOn) {
  // A hex escape in a literal swallows every hex digit after it, so "\x9B" and "31m" are separate
  // pieces. The NUL case passes its length, 3, because construction from a plain literal would
  // stop at "a".
  const struct {
    std::string in;
    std::string out;
  } kCases[] = {
      {"Intel(R) Core(TM)  ", "Intel(R) Core(TM)  "},
      {"名前 ｶﾀｶﾅ \xF0\x9F\x98\x80", "名前 ｶﾀｶﾅ \xF0\x9F\x98\x80"},
      {"a\x1b[2Jb\tc\n\x7F", "a\\x1B[2Jb\\x09c\\x0A\\x7F"},
      {"\xC2\x9B"
       "31m",
       "\\u009B31m"},            // C1 CSI in UTF-8
      {"\xC2\xA0", "\xC2\xA0"},  // the first character past C1 stays
      {"\x9B"
       "31m",
       "\\x9B31m"},                         // a lone 8-bit CSI is no UTF-8
      {"\xE3\x81", "\\xE3\\x81"},           // truncated
      {"\xC0\xAF", "\\xC0\\xAF"},           // overlong
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},  // a surrogate
      {std::string("a\0b", 3), "a\\x00b"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(TerminalSafe(c.in), c.out);
  }
}

TEST(JsonWriterTest, EscapesC0AndC1Controls) {
  JsonWriter json;
  json.String(
      "a\x1b"
      "b\xC2\x9B"
      "c\xC2\xA0\"\\");
  // Here the hex digits are lower case, unlike the terminal form, and U+00A0 passes through as its
  // two raw bytes.
  EXPECT_EQ(json.Text(), "\"a\\u001bb\\u009bc\xC2\xA0\\\"\\\\\"");
}

}  // namespace
}  // namespace kelvrane
