/*
 * Checks how a submission query becomes a Submission and how a bad one is refused. Most tests
 * build a query that would pass, spoil or add one part, and expect ParseSubmissionQuery to fill
 * the fields or to name the offending key. The round trip starts from BuildSubmissionUrl and
 * EncodeUrlForHandOver instead, which holds builder and parser to one format. Scores travel as a
 * check value, and the last test decodes it directly with several multipliers.
 */
#include "publish/submission_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "common/utf.h"
#include "publish/result_url.h"

namespace kelvrane {
namespace {

const CheckSettings kCheck = BuiltInCheckSettings(1000000);

// Values go in as given, so a caller percent-encodes what needs it and can also plant broken
// escapes. The text in extra must bring its own leading '&'.
std::string Query(const std::string& handle, const std::string& check,
                  const std::string& extra = "") {
  return "ACTION=regist&HANDLE=" + handle +
         "&CPU=Some%20CPU&OS=Debian&FREQ=3.400GHz&PROCESSER=4&THREAD=4&1354WC=" + check + extra;
}

// Changes the first occurrence only. The text must contain from: otherwise find gives npos and
// std::string::replace throws std::out_of_range.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

std::string CheckOf(int32_t score) { return std::to_string(CheckValue(score)); }

// The query part of an encoded submission URL.
std::string QueryOf(const std::string& url) { return url.substr(url.find('?') + 1); }

TEST(SubmissionParserTest, RoundTripWithTheProgramsBuilder) {
  struct Case {
    // os and clock must come back exactly as given, so they need no expected text of their own. A
    // CPU name can change on the way: "Quad+ CPU!" returns with a blank for the '!', and "x&y=z"
    // returns as "x y z".
    CString handle, cpu, os, clock;
    ResultNumbers numbers;
    std::string handle_seen, cpu_seen;  // after the site undoes the passes
  };
  // Several rows sit on accepted limits: a handle of 32 digits, 24 threads on 12 processors
  // (exactly twice), a score of 0. 2147483647 / 1354 is 1586027, the largest score whose product
  // with 1354 still fits an int32.
  const Case cases[] = {
      {u"Taro+Hanako",
       u"Quad+ CPU!",
       u"Example OS",
       u"3.400GHz",
       {12345, 4, 4},
       "Taro+Hanako",
       "Quad+ CPU "},
      {u"日本語の名前",
       u"Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz  ",
       u"Debian GNU/Linux 12 (bookworm)",
       u"0.000GHz",
       {0, 12, 24},
       "日本語の名前",
       "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz  "},
      {u"#1 100%",
       u"a#b%c?d/e",
       u"OS #2 50%",
       u"12.345GHz",
       {2147483647 / 1354, 1, 1},
       "#1 100%",
       "a#b%c?d/e"},
      {u"絵文字😀ｶﾀｶﾅ",
       u"AMD Ryzen 9 7950X 16-Core Processor",
       u"Ｑｕａｄ！＋ OS",
       u"1.000GHz",
       {999999, 1024, 1024},
       "絵文字😀ｶﾀｶﾅ",
       "AMD Ryzen 9 7950X 16-Core Processor"},
      {u"12345678901234567890123456789012",
       u"x&y=z",
       u"a+b",
       u"4.000GHz",
       {7, 2, 1},
       "12345678901234567890123456789012",
       "x y z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.handle));
    CString url;
    ASSERT_TRUE(BuildSubmissionUrl(c.handle, c.cpu, c.os, c.clock, c.numbers, &url).ok());
    Submission s;
    SubmissionError error;
    // The ceiling is 2000000 here because the largest score in the table, 1586027, would be
    // refused under kCheck.
    ASSERT_TRUE(ParseSubmissionQuery(QueryOf(EncodeUrlForHandOver(url)),
                                     BuiltInCheckSettings(2000000), &s, &error))
        << error.message;
    EXPECT_EQ(s.handle, c.handle_seen);
    EXPECT_EQ(s.cpu, c.cpu_seen);
    EXPECT_EQ(s.os, ToUtf8(c.os));
    EXPECT_EQ(s.clock, ToUtf8(c.clock));
    EXPECT_EQ(s.processors, c.numbers.processors);
    EXPECT_EQ(s.threads, c.numbers.threads);
    EXPECT_EQ(s.score, c.numbers.score);
  }
}

TEST(SubmissionParserTest, BrokenFieldsAreRefusedByName) {
  const std::string good_check = CheckOf(5000);
  struct Case {
    const char* what;
    std::string query;
    // Empty when the fault belongs to no known key, as with an empty query, a pair without '=' or
    // the lower-case key action.
    std::string field;
  };
  // %C0%AF is '/' in two bytes where one suffices, %ED%A0%80 is the surrogate U+D800, %F4%90%80%80
  // is U+110000, and %E3%81 lacks its third byte. a%26b must fail as HANDLE, which requires
  // splitting the pairs before decoding; the other order would leave a stray pair "b". substr(13)
  // drops "ACTION=regist", 13 characters, so that another action can take its place.
  const Case cases[] = {
      {"empty query", "", ""},
      {"pair without =", Query("a", good_check, "&X"), ""},
      {"unknown key", Query("a", good_check, "&SCORE=1"), ""},
      {"key twice", Query("a", good_check, "&THREAD=4"), "THREAD"},
      {"key missing", "ACTION=regist&HANDLE=a&CPU=c&OS=o&FREQ=3.400GHz&PROCESSER=4&THREAD=4",
       "1354WC"},
      {"key case",
       "action=regist&HANDLE=a&CPU=c&OS=o&FREQ=3.400GHz&PROCESSER=4&THREAD=4&1354WC=" + good_check,
       ""},
      {"other action", "ACTION=noregist" + Query("a", good_check).substr(13), "ACTION"},
      {"empty handle", Query("", good_check), "HANDLE"},
      {"33 units", Query(std::string(33, 'x'), good_check), "HANDLE"},
      {"17 emoji are 34 units",
       Query(
           [] {
             // The handle limit counts UTF-16 units, not characters or bytes: this emoji takes 4
             // bytes in UTF-8 but 2 units, so 17 of them make 34, over the limit of 32.
             std::string s;
             for (int i = 0; i < 17; ++i) s += "%F0%9F%98%80";
             return s;
           }(),
           good_check),
       "HANDLE"},
      {"broken escape", Query("a%2", good_check), "HANDLE"},
      {"non-hex escape", Query("a%zz", good_check), "HANDLE"},
      {"overlong slash", Query("%C0%AF", good_check), "HANDLE"},
      {"surrogate", Query("%ED%A0%80", good_check), "HANDLE"},
      {"above U+10FFFF", Query("%F4%90%80%80", good_check), "HANDLE"},
      {"lone continuation", Query("%80", good_check), "HANDLE"},
      {"truncated sequence", Query("%E3%81", good_check), "HANDLE"},
      {"control character", Query("a%0Ab", good_check), "HANDLE"},
      {"C1 control", Query("a%C2%85", good_check), "HANDLE"},
      {"DEL", Query("a%7F", good_check), "HANDLE"},
      {"raw plus", Query("a+b", good_check), "HANDLE"},
      {"encoded ampersand", Query("a%26b", good_check), "HANDLE"},
      {"CPU too long",
       "ACTION=regist&HANDLE=a&CPU=" + std::string(49, 'c') +
           "&OS=o&FREQ=3.400GHz&PROCESSER=4&THREAD=4&1354WC=" + good_check,
       "CPU"},
      {"CPU with a no-break space", Replaced(Query("a", good_check), "Some%20CPU", "Some%C2%A0CPU"),
       "CPU"},
      {"CPU in full-width letters", Replaced(Query("a", good_check), "Some%20CPU", "%EF%BC%A3PU"),
       "CPU"},
      {"CPU with a tab", Replaced(Query("a", good_check), "Some%20CPU", "Some%09CPU"), "CPU"},
      {"OS with a right-to-left override",
       Replaced(Query("a", good_check), "OS=Debian", "OS=Deb%E2%80%AEian"), "OS"},
      {"OS with a zero-width space",
       Replaced(Query("a", good_check), "OS=Debian", "OS=Deb%E2%80%8Bian"), "OS"},
      {"handle with a byte order mark", Query("%EF%BB%BFa", good_check), "HANDLE"},
      {"OS too long",
       "ACTION=regist&HANDLE=a&CPU=c&OS=" + std::string(256, 'o') +
           "&FREQ=3.400GHz&PROCESSER=4&THREAD=4&1354WC=" + good_check,
       "OS"},
  };
  auto with = [&](const std::string& freq, const std::string& processors,
                  const std::string& threads, const std::string& check) {
    return "ACTION=regist&HANDLE=a&CPU=c&OS=o&FREQ=" + freq + "&PROCESSER=" + processors +
           "&THREAD=" + threads + "&1354WC=" + check;
  };
  // In the thread rows the processor count isolates the rule. 1025 threads come with 2048
  // processors, which keeps them under twice the processors and leaves the 1024 limit as the
  // cause; 9 threads on 4 processors exceed 2 * 4 = 8.
  const Case number_cases[] = {
      {"clock without unit", with("3.400", "4", "4", good_check), "FREQ"},
      {"clock with two decimals", with("3.40GHz", "4", "4", good_check), "FREQ"},
      {"clock with blank", with("3.400%20GHz", "4", "4", good_check), "FREQ"},
      {"clock with leading zero", with("03.400GHz", "4", "4", good_check), "FREQ"},
      {"clock negative", with("-1.000GHz", "4", "4", good_check), "FREQ"},
      {"processors zero", with("3.400GHz", "0", "1", good_check), "PROCESSER"},
      {"processors leading zero", with("3.400GHz", "04", "4", good_check), "PROCESSER"},
      {"processors plus sign", with("3.400GHz", "%2B4", "4", good_check), "PROCESSER"},
      {"threads zero", with("3.400GHz", "4", "0", good_check), "THREAD"},
      {"threads above 1024", with("3.400GHz", "2048", "1025", good_check), "THREAD"},
      {"threads above twice the processors", with("3.400GHz", "4", "9", good_check), "THREAD"},
      {"threads not a number", with("3.400GHz", "4", "4x", good_check), "THREAD"},
      {"check not a number", with("3.400GHz", "4", "4", "12a"), "1354WC"},
      {"check beyond int32", with("3.400GHz", "4", "4", "2147483648"), "1354WC"},
      {"check off by one", with("3.400GHz", "4", "4", std::to_string(CheckValue(5000) + 1)),
       "1354WC"},
      {"check one digit changed", with("3.400GHz", "4", "4", std::to_string(CheckValue(5000) + 20)),
       "1354WC"},
      {"score above the ceiling", with("3.400GHz", "1", "1", CheckOf(1000001)), "1354WC"},
      {"negative score", with("3.400GHz", "4", "4", CheckOf(-5)), "1354WC"},
  };
  // Holds the parser to its contract for refusals: it returns false, gives a message that contains
  // the key's name if there is one, and leaves the caller's Submission as it was, which the marker
  // in handle shows.
  auto check = [](const Case& c) {
    SCOPED_TRACE(c.what);
    Submission s;
    s.handle = "untouched";
    SubmissionError error;
    EXPECT_FALSE(ParseSubmissionQuery(c.query, kCheck, &s, &error));
    EXPECT_EQ(error.field, c.field);
    EXPECT_FALSE(error.message.empty());
    if (!c.field.empty()) {
      EXPECT_NE(error.message.find(c.field), std::string::npos) << error.message;
    }
    EXPECT_EQ(s.handle, "untouched");
  };
  for (const Case& c : cases) check(c);
  for (const Case& c : number_cases) check(c);
}

// The run's fields as a newer program appends them.
const std::string kRunFields = "&VERSION=1.4.0&REVISION=2&KERNEL=avx2&DISTURBED=1&SPREAD=0.8&VM=0";

TEST(SubmissionParserTest, RunFieldsAreReadOrLeftUnknown) {
  Submission s;
  SubmissionError error;
  ASSERT_TRUE(ParseSubmissionQuery(Query("a", CheckOf(5000), kRunFields), kCheck, &s, &error))
      << error.message;
  EXPECT_EQ(s.version, "1.4.0");
  EXPECT_EQ(s.revision, 2);
  EXPECT_EQ(s.kernel, "avx2");
  EXPECT_EQ(s.disturbed, true);
  EXPECT_EQ(s.spread_tenths, 8);
  EXPECT_EQ(s.virtual_machine, false);

  // An older program's query: revision 1, nothing else known.
  ASSERT_TRUE(ParseSubmissionQuery(Query("a", CheckOf(5000)), kCheck, &s, &error)) << error.message;
  EXPECT_EQ(s.revision, 1);
  // s still holds the values of the first parse when the second starts, so this also proves that a
  // successful parse clears run fields the query does not carry.
  EXPECT_FALSE(s.version || s.kernel || s.disturbed || s.spread_tenths || s.virtual_machine);

  // Values at their edges.
  ASSERT_TRUE(ParseSubmissionQuery(
      Query("a", CheckOf(5000),
            "&VERSION=10.0.123&REVISION=17&KERNEL=portable&DISTURBED=0&SPREAD=123.0&VM=1"),
      kCheck, &s, &error))
      << error.message;
  EXPECT_EQ(s.spread_tenths, 1230);
  EXPECT_EQ(s.virtual_machine, true);
  ASSERT_TRUE(ParseSubmissionQuery(Query("a", CheckOf(5000), Replaced(kRunFields, "0.8", "0.0")),
                                   kCheck, &s, &error));
  EXPECT_EQ(s.spread_tenths, 0);
}

TEST(SubmissionParserTest, BadRunFieldsAreRefusedByName) {
  // Swaps the value of one run field and keeps the others valid, which pins the error on that
  // field. It must be one of the six in kRunFields, as the position is computed from a successful
  // find.
  auto replaced = [](const std::string& field, const std::string& value) {
    std::string fields = kRunFields;
    // The 2 stands for the '&' and the '='. For VERSION the match is at 0, so at is 0 + 7 + 2 = 9,
    // the first digit of 1.4.0.
    const size_t at = fields.find("&" + field + "=") + field.size() + 2;
    return fields.replace(
        at,
        fields.find('&', at) == std::string::npos ? std::string::npos : fields.find('&', at) - at,
        value);
  };
  struct Case {
    std::string fields, field;
  };
  const Case cases[] = {
      {replaced("VERSION", "1.4"), "VERSION"},
      {replaced("VERSION", "1.4.0.1"), "VERSION"},
      {replaced("VERSION", "1.04.0"), "VERSION"},
      {replaced("VERSION", "1..0"), "VERSION"},
      {replaced("VERSION", "v1.4.0"), "VERSION"},
      {replaced("VERSION", ""), "VERSION"},
      {replaced("REVISION", "0"), "REVISION"},
      {replaced("REVISION", "-1"), "REVISION"},
      {replaced("REVISION", "02"), "REVISION"},
      {replaced("REVISION", "2.0"), "REVISION"},
      {replaced("REVISION", "99999999999"), "REVISION"},
      {replaced("KERNEL", "AVX2"), "KERNEL"},
      {replaced("KERNEL", "sse2"), "KERNEL"},
      {replaced("KERNEL", ""), "KERNEL"},
      {replaced("DISTURBED", "2"), "DISTURBED"},
      {replaced("DISTURBED", "true"), "DISTURBED"},
      {replaced("DISTURBED", ""), "DISTURBED"},
      {replaced("SPREAD", "0.80"), "SPREAD"},
      {replaced("SPREAD", "1"), "SPREAD"},
      {replaced("SPREAD", ".8"), "SPREAD"},
      {replaced("SPREAD", "-0.8"), "SPREAD"},
      {replaced("SPREAD", "00.8"), "SPREAD"},
      {replaced("SPREAD", "1e1"), "SPREAD"},
      {replaced("SPREAD", "0,8"), "SPREAD"},
      {replaced("VM", "yes"), "VM"},
      {replaced("VM", "01"), "VM"},
      {kRunFields + "&VM=0", "VM"},
      {kRunFields + "&REVISION=2", "REVISION"},
      // All six or none: a partial set is refused under the first missing one.
      {"&VERSION=1.4.0", "REVISION"},
      {"&DISTURBED=0", "VERSION"},
      {kRunFields.substr(0, kRunFields.find("&VM=")), "VM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    Submission s;
    s.handle = "untouched";
    SubmissionError error;
    EXPECT_FALSE(ParseSubmissionQuery(Query("a", CheckOf(5000), c.fields), kCheck, &s, &error));
    EXPECT_EQ(error.field, c.field);
    EXPECT_NE(error.message.find(c.field), std::string::npos) << error.message;
    EXPECT_EQ(s.handle, "untouched");
  }
}

// A check value is score * multiplier + addend modulo 2^32. With multiplier 1354 and addend 20050,
// score 5000 gives 6770000 + 20050 = 6790050, and decoding must return 5000.
TEST(SubmissionParserTest, CheckValueDecodesForEvenAndOddMultipliers) {
  struct Case {
    uint32_t multiplier, addend;
  };
  const Case cases[] = {{1354, 20050}, {1, 1},           {3, 7},
                        {1024, 5},     {0x40000000u, 9}, {0x7FFFFFFF, 0x7FFFFFFF}};
  const int32_t scores[] = {0, 1, 2, 77, 5000, 123457, 1000000};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.multiplier);
    // k counts the factors of two in the multiplier: 1 for 1354, 10 for 1024, 30 for 0x40000000
    // and 0 for odd ones. The loop below ends because no multiplier in the table is zero.
    int k = 0;
    while (((c.multiplier >> k) & 1u) == 0) ++k;
    // With k = 30 just the scores 0, 1 and 2 are tried: the limit is 2^2 = 4, and 77 would give
    // the same check as 1, since 77 mod 4 is 1.
    for (int32_t score : scores) {
      // Only scores below 2^(32-k) survive the multiplication.
      if (k > 0 && static_cast<uint64_t>(score) >= (uint64_t{1} << (32 - k))) continue;
      const auto check =
          static_cast<int32_t>(static_cast<uint32_t>(score) * c.multiplier + c.addend);
      ASSERT_EQ(DecodeCheckValue(check, c.multiplier, c.addend), std::optional<int32_t>(score))
          << score;
      // Score times an even multiplier is a multiple of 2^k, so check + 1 matches no score and
      // must be rejected. An odd multiplier can be inverted modulo 2^32, which gives every check a
      // score and leaves nothing to reject here.
      if (k > 0) {
        EXPECT_EQ(DecodeCheckValue(check + 1, c.multiplier, c.addend),
                  std::nullopt);  // a low bit set
      }
    }
  }
}

}  // namespace
}  // namespace kelvrane
