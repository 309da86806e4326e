/*
 * Joins a measured result into the text of a submission URL, and turns a URL text into the ASCII
 * form handed to a browser. The shorter BuildSubmissionUrl checks the score and the handle name,
 * then appends the values after their passes; the longer one calls it and adds how the run was
 * measured. The passes must run before EncodeUrlForHandOver, which keeps "&" and "=" as they are
 * and cannot tell a value's own from a separator.
 */
#include "publish/result_url.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "common/messages.h"
#include "common/utf.h"

#ifndef KELVRANE_RESULT_HOST
#error "KELVRANE_RESULT_HOST must come from the build settings"
#endif
#ifndef KELVRANE_CHECK_MULTIPLIER
#error "KELVRANE_CHECK_MULTIPLIER must come from the build settings"
#endif
#ifndef KELVRANE_CHECK_ADDEND
#error "KELVRANE_CHECK_ADDEND must come from the build settings"
#endif

namespace kelvrane {
namespace {

// Adjacent literals are joined here, so the build setting must be a quoted string, not a bare
// name.
constexpr char kBaseAddress[] = "http://" KELVRANE_RESULT_HOST "/kelvrane/";
constexpr uint32_t kCheckMultiplier = KELVRANE_CHECK_MULTIPLIER;
constexpr uint32_t kCheckAddend = KELVRANE_CHECK_ADDEND;
// A multiplier of zero would give every score the same check value, leaving nothing to decode.
static_assert(kCheckMultiplier > 0 && kCheckMultiplier <= 0x7FFFFFFF,
              "the multiplier is a positive int32");
static_assert(kCheckAddend > 0 && kCheckAddend <= 0x7FFFFFFF, "the addend is a positive int32");

bool BreaksQuery(char16_t c) { return c == u'&' || c == u'=' || c == u'!'; }

bool IsUnreserved(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
         c == u'-' || c == u'.' || c == u'_' || c == u'~';
}

// "%" and "#" are missing on purpose: "#" would end the query, and a bare "%" would read as the
// start of an escape.
bool IsQueryDelimiter(char16_t c) { return CString(u"!$&'()*+,;=:@/?").find(c) != CString::npos; }

}  // namespace

CString ResultServerBaseAddress() {
  // ASCII only, so widening byte by byte is the code page's conversion.
  return WidenLatin1(kBaseAddress);
}

CString ApplyNamePass(const CString& text) {
  CString out = text;
  // One look at each unit: a "!" made from "+" is not visited again and so does not turn into a
  // blank. "A+B!" becomes "A!B ".
  for (char16_t& c : out) {
    if (BreaksQuery(c)) {
      c = u' ';
    } else if (c == u'+') {
      c = u'!';
    }
  }
  return out;
}

Status CheckHandleName(const CString& handle_name) {
  if (handle_name.size() > static_cast<size_t>(kMaxHandleNameChars))
    return Status::TooLong(kMaxHandleNameChars);
  for (char16_t c : handle_name) {
    if (BreaksQuery(c)) return Status::ForbiddenCharacter(c);
  }
  return Status();
}

// Works on a copy and assigns it at the end, so `out` may point at `handle_name` itself.
bool ApplyHandleNamePass(const CString& handle_name, CString* out) {
  CString copy = handle_name;
  for (char16_t& c : copy) {
    if (BreaksQuery(c)) return false;
    if (c == u'+') c = u'!';
  }
  *out = std::move(copy);
  return true;
}

int32_t CheckValue(int32_t score) {
  // Unsigned arithmetic wraps modulo 2^32 without undefined behaviour; the
  // conversion back to int32 is two's complement.
  return static_cast<int32_t>(static_cast<uint32_t>(score) * kCheckMultiplier + kCheckAddend);
}

Status BuildSubmissionUrl(const CString& handle_name, const CString& cpu_name,
                          const CString& os_name, const CString& clock_text,
                          const ResultNumbers& numbers, CString* url) {
  if (numbers.score == kScoreNotMeasured) return Status::NotMeasured();
  if (Status status = CheckHandleName(handle_name); !status.ok()) return status;
  CString handle;
  ApplyHandleNamePass(handle_name, &handle);  // cannot refuse: checked above
  // The text grows in a local and is moved out at the end, so a refusal above leaves *url
  // untouched.
  CString text = ResultServerBaseAddress();
  text += u"fftsend2.cgi";
  text += u"?ACTION=regist&HANDLE=" + handle;
  text += u"&CPU=" + ApplyNamePass(cpu_name);
  text += u"&OS=" + ApplyNamePass(os_name);
  text += u"&FREQ=" + clock_text;
  text += u"&PROCESSER=" + DecimalText(numbers.processors);
  text += u"&THREAD=" + DecimalText(numbers.threads);
  text += u"&1354WC=" + DecimalText(CheckValue(numbers.score));
  *url = std::move(text);
  return Status();
}

Status BuildSubmissionUrl(const CString& handle_name, const CString& cpu_name,
                          const CString& os_name, const CString& clock_text,
                          const ResultNumbers& numbers, const MeasurementFacts& facts,
                          CString* url) {
  CString text;
  if (Status status =
          BuildSubmissionUrl(handle_name, cpu_name, os_name, clock_text, numbers, &text);
      !status.ok()) {
    return status;
  }
  // "%.1f" without the locale: the window's process runs in the user's,
  // whose decimal point may be a comma.
  char spread_digits[64];
  // std::max with 0.0 first turns a negative spread, and a NaN too, into 0.0, so no sign or "nan"
  // reaches the query.
  const auto written = std::to_chars(spread_digits, spread_digits + sizeof spread_digits,
                                     std::max(0.0, facts.spread), std::chars_format::fixed, 1);
  // to_chars writes no terminating zero; written.ptr marks the end of the digits.
  const std::string spread(spread_digits, written.ptr);
  text += u"&VERSION=" + FromUtf8(facts.version);
  text += u"&REVISION=" + DecimalText(facts.revision);
  text += u"&KERNEL=" + FromUtf8(facts.kernel);
  text += facts.disturbed ? u"&DISTURBED=1" : u"&DISTURBED=0";
  text += u"&SPREAD=" + FromUtf8(spread);
  text += facts.virtual_machine ? u"&VM=1" : u"&VM=0";
  *url = std::move(text);
  return Status();
}

CString BuildViewingUrl() { return ResultServerBaseAddress() + u"fftentry2.cgi?ACTION=noregist"; }

std::string EncodeUrlForHandOver(const CString& url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const size_t query_start = url.find(u'?');
  std::string out;
  out.reserve(url.size() * 3);
  size_t i = 0;
  while (i < url.size()) {
    const char16_t c = url[i];
    // Brackets stay bare only before the first "?", or everywhere in a text without one; in a
    // query they become %5B and %5D.
    const bool in_authority_or_path = query_start == CString::npos || i < query_start;
    if (IsUnreserved(c) || IsQueryDelimiter(c) ||
        (in_authority_or_path && (c == u'[' || c == u']'))) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // One character (a surrogate pair counts as one) as UTF-8 bytes.
    size_t units = 1;
    // Both halves of a pair must go to ToUtf8 together, or each would be encoded as an unpaired
    // surrogate. The bounds test comes before url[i + 1] is read.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < url.size() && url[i + 1] >= 0xDC00 &&
        url[i + 1] <= 0xDFFF) {
      units = 2;
    }
    // U+3042 gives the bytes E3 81 82 and so "%E3%81%82". A "%" already in the text becomes "%25",
    // so encoding a text twice changes it.
    for (unsigned char byte : ToUtf8(std::u16string_view(url).substr(i, units))) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
    i += units;
  }
  return out;
}

}  // namespace kelvrane
