/*
 * Checks the result server's addresses from raw values to the text handed to a browser.
 * BuildSubmissionUrl refuses unmeasured scores and bad handle names, rewrites reserved characters,
 * and appends a check value; EncodeUrlForHandOver then percent-encodes the finished address.
 * Expected addresses are put together from the same build settings the tests are compiled with,
 * and the check value is recomputed here by a separate route. Refusals are also checked for
 * leaving the caller's output alone.
 */
#include "publish/result_url.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "common/utf.h"

namespace kelvrane {
namespace {

// Adjacent literals are joined by the compiler, so TEST_RESULT_HOST must be defined as a string
// literal. The trailing slash lets script names be appended directly.
const CString kBase = WidenLatin1("http://" TEST_RESULT_HOST "/kelvrane/");

// The check value computed independently, in 64 bits, then wrapped.
int32_t ExpectedCheck(int32_t score) {
  // The score is widened before the multiplication so that the product is not cut to 32 bits.
  const int64_t exact = static_cast<int64_t>(score) * TEST_CHECK_MULTIPLIER + TEST_CHECK_ADDEND;
  // Going through unsigned types keeps the low 32 bits: an exact value of 2147483648 becomes
  // -2147483648.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(exact)));
}

CString Decimal(int64_t value) { return WidenLatin1(std::to_string(value)); }

TEST(ResultUrlTest, BaseAddressFromTheBuildSettings) {
  EXPECT_EQ(ResultServerBaseAddress(), kBase);
  EXPECT_EQ(BuildViewingUrl(), kBase + u"fftentry2.cgi?ACTION=noregist");
}

TEST(ResultUrlTest, WorkedExampleOfASubmission) {
  const ResultNumbers numbers{12345, 4, 4};
  CString url;
  ASSERT_TRUE(
      BuildSubmissionUrl(u"Taro+Hanako", u"Quad+ CPU!", u"Example OS", u"3.400GHz", numbers, &url)
          .ok());
  // Each character is replaced once: in "Quad+ CPU!" the "+" becomes "!" and the original "!"
  // becomes a blank, and the new "!" is not replaced again. Blanks stay unencoded at this stage.
  EXPECT_EQ(url, kBase +
                     u"fftsend2.cgi?ACTION=regist&HANDLE=Taro!Hanako&CPU=Quad! CPU &OS=Example OS"
                     u"&FREQ=3.400GHz&PROCESSER=4&THREAD=4&1354WC=" +
                     Decimal(ExpectedCheck(12345)));
}

TEST(ResultUrlTest, MeasurementFactsFollowTheOriginalFields) {
  const ResultNumbers numbers{12345, 4, 4};
  CString original;
  ASSERT_TRUE(BuildSubmissionUrl(u"Taro", u"CPU", u"OS", u"3.400GHz", numbers, &original).ok());
  // SPREAD is given to one decimal. The nearest double to 17.65 lies just below it and gives 17.6,
  // while the one to 123.45 lies just above and gives 123.5.
  const struct {
    MeasurementFacts facts;
    const char16_t* tail;
  } kCases[] = {
      {{"2.2.0", 1, "avx512", false, 0.04, false},
       u"&VERSION=2.2.0&REVISION=1&KERNEL=avx512&DISTURBED=0&SPREAD=0.0&VM=0"},
      {{"2.3.1", 2, "portable", true, 17.65, true},
       u"&VERSION=2.3.1&REVISION=2&KERNEL=portable&DISTURBED=1&SPREAD=17.6&VM=1"},
      {{"2.2.0", 1, "neon", false, 4.96, false},
       u"&VERSION=2.2.0&REVISION=1&KERNEL=neon&DISTURBED=0&SPREAD=5.0&VM=0"},
      {{"2.2.0", 1, "avx2", true, 123.45, false},
       u"&VERSION=2.2.0&REVISION=1&KERNEL=avx2&DISTURBED=1&SPREAD=123.5&VM=0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(ToUtf8(c.tail));
    CString url;
    ASSERT_TRUE(
        BuildSubmissionUrl(u"Taro", u"CPU", u"OS", u"3.400GHz", numbers, c.facts, &url).ok());
    // The facts may only add to the end: the part before them must equal the address built without
    // facts, check value included.
    EXPECT_EQ(url, original + c.tail);
  }
  CString untouched = u"kept";
  EXPECT_EQ(BuildSubmissionUrl(u"a&b", u"CPU", u"OS", u"", numbers, MeasurementFacts{}, &untouched)
                .code(),
            Status::Code::kForbiddenCharacter);
  EXPECT_EQ(untouched, u"kept");
}

TEST(ResultUrlTest, ValuesGoInAsTheyAreAfterThePasses) {
  // Differing processor and thread counts would show the two fields being swapped. A score of 0
  // removes the product, so the check value is the addend alone.
  const ResultNumbers numbers{0, 8, 3};
  CString url;
  ASSERT_TRUE(
      BuildSubmissionUrl(u"", u"Ｑｕａｄ！＋ 日本", u"OS #1 100% a/b?c=d&e", u"", numbers, &url)
          .ok());
  // Empty values keep their field names. In the OS text "=" and "&" turn into blanks, so "c=d&e"
  // becomes "c d e" and cannot start a new field, while "#", "%", "/" and "?" stay for the later
  // encoding.
  EXPECT_EQ(url,
            kBase +
                u"fftsend2.cgi?ACTION=regist&HANDLE=&CPU=Ｑｕａｄ！＋ 日本&OS=OS #1 100% a/b?c d e"
                u"&FREQ=&PROCESSER=8&THREAD=3&1354WC=" +
                Decimal(TEST_CHECK_ADDEND));
}

TEST(ResultUrlTest, NamePassRewritesWithoutChangingTheLength) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"a&b=c!d+e", u"a b c d!e"},
      {u"++", u"!!"},
      {u"！＋＆＝", u"！＋＆＝"},  // full-width forms stay
      {u"", u""},
  };
  for (const Case& c : cases) {
    // "&", "=" and "!" each become one blank and "+" becomes "!", so the text keeps its length.
    SCOPED_TRACE(ToUtf8(c.in));
    EXPECT_EQ(ApplyNamePass(c.in), CString(c.out));
  }
}

// Stricter than the general pass: a handle name containing "&", "=" or "!" is refused instead of
// being rewritten, and only "+" is replaced, by "!".
TEST(ResultUrlTest, HandleNamePass) {
  struct Case {
    const char16_t* in;
    const char16_t* out;  // nullptr: refused
  } cases[] = {
      {u"Taro+Hanako", u"Taro!Hanako"},
      {u"a+b+", u"a!b!"},
      {u"Taro!", nullptr},
      {u"+&", nullptr},
      {u"a=b", nullptr},
      {u"！＋", u"！＋"},
      {u"", u""},
      {u"名前 with blanks", u"名前 with blanks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.in));
    CString out = u"untouched";
    EXPECT_EQ(ApplyHandleNamePass(c.in, &out), c.out != nullptr);
    // The guard also keeps a CString from being built from the null pointer that marks a refusal.
    if (c.out != nullptr) {
      EXPECT_EQ(out, CString(c.out));
    }
  }
}

TEST(ResultUrlTest, RefusalsLeaveEverythingAsItWas) {
  CString url = u"old";
  Status status =
      BuildSubmissionUrl(u"Taro", u"CPU", u"OS", u"1.000GHz", {kScoreNotMeasured, 4, 4}, &url);
  EXPECT_EQ(status.code(), Status::Code::kNotMeasured);
  EXPECT_EQ(UserMessage(status), kMsgNotMeasured);
  EXPECT_EQ(url, u"old");

  // The not-measured refusal comes first, even with a bad handle name.
  status = BuildSubmissionUrl(u"a&b", u"CPU", u"OS", u"", {kScoreNotMeasured, 4, 4}, &url);
  EXPECT_EQ(status.code(), Status::Code::kNotMeasured);

  // The last name mixes an allowed "+" with a forbidden "!": the "!" typed by the user is refused
  // even though a "+" would become one.
  for (const char16_t* handle : {u"a&b", u"a=b", u"Taro+Hanako!"}) {
    SCOPED_TRACE(ToUtf8(handle));
    status = BuildSubmissionUrl(handle, u"CPU", u"OS", u"", {100, 4, 4}, &url);
    EXPECT_EQ(status.code(), Status::Code::kForbiddenCharacter);
    EXPECT_EQ(UserMessage(status), kMsgHandleNameChars);
    EXPECT_EQ(url, u"old");
  }
}

// One order of checks for every front end: the length first, so a long name
// with a forbidden character is told its length.
TEST(CheckHandleNameTest, LengthThenCharacters) {
  const CString limit(32, u'x');
  CString astral;  // a character is a UTF-16 code unit: 16 outside the BMP are 32
  for (int i = 0; i < 16; ++i) astral += u"\U0001F600";
  // The limit is 32 code units and is inclusive. The 33-unit name ending in "&" breaks both rules
  // and must report kTooLong; sixteen surrogate pairs fill the limit exactly, so one more letter
  // is too long.
  const struct {
    CString name;
    Status::Code code;
  } kCases[] = {
      {limit, Status::Code::kOk},
      {limit + u"x", Status::Code::kTooLong},
      {limit + u"&", Status::Code::kTooLong},
      {u"a!", Status::Code::kForbiddenCharacter},
      {u"Taro+Hanako", Status::Code::kOk},
      {u"", Status::Code::kOk},
      {u"\uFF01\uFF0B", Status::Code::kOk},  // full-width ! and + go through
      {astral, Status::Code::kOk},
      {astral + u"a", Status::Code::kTooLong},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(ToUtf8(c.name));
    EXPECT_EQ(CheckHandleName(c.name).code(), c.code);
  }
  EXPECT_EQ(UserMessage(CheckHandleName(limit + u"x")), u"32 文字以内で入力してください。");
}

TEST(ResultUrlTest, EverySubmissionOfTheSameValuesSendsTheSameQuery) {
  // The caller's texts are never rewritten, so a second submission cannot
  // turn the "!" of a "+" into a blank.
  const CString handle = u"Taro+Hanako", cpu = u"Quad+ CPU!", os = u"OS+";
  CString first, second;
  ASSERT_TRUE(BuildSubmissionUrl(handle, cpu, os, u"3.400GHz", {10, 4, 4}, &first).ok());
  // Had the first call left "Taro!Hanako" in the handle, this one would be refused for its "!".
  ASSERT_TRUE(BuildSubmissionUrl(handle, cpu, os, u"3.400GHz", {10, 4, 4}, &second).ok());
  EXPECT_EQ(first, second);
  EXPECT_EQ(handle, u"Taro+Hanako");
  EXPECT_EQ(cpu, u"Quad+ CPU!");
  EXPECT_EQ(os, u"OS+");
}

TEST(CheckValueTest, WrapsInSigned32BitArithmetic) {
  // The list includes both ends of the int32_t range and a negative score, where the wrapped
  // result is most easily got wrong.
  for (int32_t score :
       {0, 1, 12345, 1000000, 1586000, 2000000, 5000000, INT32_MAX, -2, INT32_MIN}) {
    SCOPED_TRACE(score);
    EXPECT_EQ(CheckValue(score), ExpectedCheck(score));
  }
  EXPECT_EQ(CheckValue(0), TEST_CHECK_ADDEND);
  // A score large enough to overflow wraps rather than saturating.
  const int32_t big = static_cast<int32_t>(INT32_MAX / TEST_CHECK_MULTIPLIER + 1);
  EXPECT_LT(CheckValue(big), 0);
}

// Characters outside ASCII are encoded as their UTF-8 bytes, a surrogate pair as one four-byte
// character and an unpaired surrogate as U+FFFD. "#" must be encoded or the rest of the query
// would be taken as a fragment. Square brackets are encoded in the query but kept around an IPv6
// host, where they are part of the syntax.
TEST(EncodeUrlForHandOverTest, EncodesWhatAUrlCannotCarry) {
  struct Case {
    const char16_t* in;
    const char* out;
  } cases[] = {
      {u"http://h/k/x.cgi?A=a b", "http://h/k/x.cgi?A=a%20b"},
      {u"http://h/?A=1#2&B=3", "http://h/?A=1%232&B=3"},
      {u"http://h/?A=100%", "http://h/?A=100%25"},
      {u"http://h/?A=日本", "http://h/?A=%E6%97%A5%E6%9C%AC"},
      {u"http://h/?A=Ｑ！", "http://h/?A=%EF%BC%B1%EF%BC%81"},
      {u"http://h/?A=\U0001F600", "http://h/?A=%F0%9F%98%80"},
      {u"http://h/?A=\xD800x", "http://h/?A=%EF%BF%BDx"},  // unpaired surrogate
      {u"http://h/?A=\t\n\x7f\"<>\\^`{|}[]",
       "http://h/?A=%09%0A%7F%22%3C%3E%5C%5E%60%7B%7C%7D%5B%5D"},
      {u"http://h/?A=!$&'()*+,;=:@/?-._~", "http://h/?A=!$&'()*+,;=:@/?-._~"},
      {u"http://[::1]/k/?A=[x]", "http://[::1]/k/?A=%5Bx%5D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(EncodeUrlForHandOver(c.in), c.out);
  }
}

// What a server's query decoder makes of the encoded text.
std::string PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must be present, so a "%" too near the end is copied as it is. A "+" is not
    // turned into a blank.
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      // Skips the two digits; the loop's own step passes the "%".
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

TEST(EncodeUrlForHandOverTest, ServerDecodesExactlyTheBuiltValues) {
  CString url;
  ASSERT_TRUE(BuildSubmissionUrl(u"名前 #1 50%", u"  Intel(R) Xeon(R) CPU @ 2.70GHz",
                                 u"Debian GNU/Linux 12 (bookworm)", u"2.700GHz", {4321, 2, 2}, &url)
                  .ok());
  const std::string encoded = EncodeUrlForHandOver(url);
  // Printable ASCII only: a byte of 0x80 or above fails one of the two bounds whether char is
  // signed or not.
  for (char c : encoded) EXPECT_TRUE(c > 0x20 && c < 0x7F && c != '#' && c != ' ') << c;
  // The values include a literal "%", "#", leading blanks and Japanese text, so encoding twice or
  // dropping a character would break the round trip.
  EXPECT_EQ(PercentDecode(encoded), ToUtf8(url));
}

}  // namespace
}  // namespace kelvrane
