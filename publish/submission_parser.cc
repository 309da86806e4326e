/*
 * Reads a submission's query back into typed values, holding it to the form in which the URL
 * builder writes it. ParseSubmissionQuery splits the text at "&", then decodes each value and
 * checks its UTF-8 before the helpers that walk code points see it, because they rely on whole
 * sequences. It then reads the fields in a fixed order, recovers the score from the check value
 * and reads the run's fields if they were sent. Refusals go through Fail, which fills the error,
 * and *out is written only after every check has passed.
 */
#include "publish/submission_parser.h"

#include <algorithm>
#include <array>
#include <limits>

#include "publish/result_url.h"

namespace kelvrane {
namespace {

// The first eight are always there; the run's six follow in newer programs.
constexpr std::array<std::string_view, 14> kKeys = {
    "ACTION", "HANDLE",  "CPU",      "OS",     "FREQ",      "PROCESSER", "THREAD",
    "1354WC", "VERSION", "REVISION", "KERNEL", "DISTURBED", "SPREAD",    "VM"};
// The index of VERSION, and so also the number of keys that must be present. Fields are read by
// their index in kKeys, so reordering that list means changing the readers too.
constexpr size_t kFirstRunKey = 8;
constexpr std::array<std::string_view, 4> kKernels = {"avx512", "avx2", "neon", "portable"};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Calls f(code_point) for each character of text that IsValidUtf8 accepted.
template <typename F>
void ForEachCodePoint(std::string_view text, F f) {
  for (size_t i = 0; i < text.size();) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    // The lead byte alone decides the length, and the bytes after it are read without a bounds
    // check, so a sequence cut short would be read past its end. E3 81 82 has length 3 and joins
    // to 0x3042.
    const size_t len = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    uint32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1Fu) : len == 3 ? (b0 & 0x0Fu) : (b0 & 0x07u);
    for (size_t k = 1; k < len; ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    f(cp);
    i += len;
  }
}

size_t Utf16Units(std::string_view text) {
  size_t units = 0;
  // A character from U+10000 up counts as two, as in the UTF-16 length that CheckHandleName
  // measures.
  ForEachCodePoint(text, [&](uint32_t cp) { units += cp >= 0x10000 ? 2 : 1; });
  return units;
}

bool HasControl(std::string_view text) {
  bool found = false;
  // Includes DEL and the C1 range 0x80 to 0x9F besides the controls below a blank, so tabs and
  // line breaks count too.
  ForEachCodePoint(text, [&](uint32_t cp) { found |= cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); });
  return found;
}

// Unicode's format characters (category Cf): invisible marks that join,
// hide or reorder the text around them.
bool IsFormatCharacter(uint32_t cp) {
  return cp == 0xAD || (cp >= 0x600 && cp <= 0x605) || cp == 0x61C || cp == 0x6DD || cp == 0x70F ||
         cp == 0x890 || cp == 0x891 || cp == 0x8E2 || cp == 0x180E ||
         (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2060 && cp <= 0x2064) || (cp >= 0x2066 && cp <= 0x206F) || cp == 0xFEFF ||
         (cp >= 0xFFF9 && cp <= 0xFFFB) || cp == 0x110BD || cp == 0x110CD ||
         (cp >= 0x13430 && cp <= 0x1343F) || (cp >= 0x1BCA0 && cp <= 0x1BCA3) ||
         (cp >= 0x1D173 && cp <= 0x1D17A) || cp == 0xE0001 || (cp >= 0xE0020 && cp <= 0xE007F);
}

bool HasFormat(std::string_view text) {
  bool found = false;
  ForEachCodePoint(text, [&](uint32_t cp) { found |= IsFormatCharacter(cp); });
  return found;
}

bool IsPrintableAscii(std::string_view text) {
  for (char c : text) {
    // Bytes from 0x80 up fail whether char is signed (negative, below 0x20) or unsigned (above
    // 0x7E).
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A whole number as "%d" writes it: digits, no leading zero.
bool IsPlainNumber(std::string_view text, size_t max_digits) {
  return IsDigits(text) && text.size() <= max_digits && (text.size() == 1 || text[0] != '0');
}

// "major.minor.patch" of the program's version.
bool IsVersionText(std::string_view text) {
  for (int part = 0; part < 3; ++part) {
    const size_t dot = part < 2 ? text.find('.') : text.size();
    if (dot == std::string_view::npos || !IsPlainNumber(text.substr(0, dot), 5)) return false;
    // For the last part dot + 1 lies beyond the end, and remove_prefix must not be given more than
    // the size.
    text.remove_prefix(std::min(text.size(), dot + 1));
  }
  return true;
}

// "%.1f" of a non-negative percentage, as tenths.
bool ParseTenths(std::string_view text, int32_t* tenths) {
  if (text.size() < 3 || text[text.size() - 2] != '.') return false;
  const std::string_view whole = text.substr(0, text.size() - 2),
                         tenth = text.substr(text.size() - 1);
  // Six digits at most keep the result within int32: "999999.9" gives 9999999, and "12.5" gives
  // 125.
  if (!IsPlainNumber(whole, 6) || !IsDigits(tenth)) return false;
  int32_t v = 0;
  for (char c : whole) v = v * 10 + (c - '0');
  *tenths = v * 10 + (tenth[0] - '0');
  return true;
}

// An empty result means that the text is neither flag; a valid "0" is a present false.
std::optional<bool> ParseFlag(std::string_view text) {
  if (text == "0") return false;
  if (text == "1") return true;
  return std::nullopt;
}

// "%d" as the program writes it: an optional "-", then digits without a
// leading zero, within int32.
bool ParseInt32Text(std::string_view text, int32_t* value) {
  bool negative = false;
  if (!text.empty() && text[0] == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  // Ten digits are as many as int32 can need, and they cannot overflow the int64 sum below. "0"
  // passes; "-0" and "07" do not.
  if (text.empty() || text.size() > 10 || (text[0] == '0' && (text.size() > 1 || negative)))
    return false;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (negative) v = -v;
  // The range is checked after the sign is applied, so -2147483648 passes while 2147483648 is
  // refused.
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    return false;
  *value = static_cast<int32_t>(v);
  return true;
}

// "%.3lfGHz" of a clock rate: digits, ".", three digits, "GHz".
bool IsClockText(std::string_view text) {
  constexpr std::string_view kUnit = "GHz";
  // The shortest text is a digit, the dot, three digits and the unit, eight characters in all; the
  // size test also keeps the substr offset from wrapping.
  if (text.size() < 5 + kUnit.size() || text.substr(text.size() - kUnit.size()) != kUnit)
    return false;
  text.remove_suffix(kUnit.size());
  // The dot's place is counted from the end: in "3.400" it is index 1. At most seven digits may
  // stand before it.
  const size_t dot = text.size() - 4;
  if (text[dot] != '.' || dot > 7) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i != dot && (text[i] < '0' || text[i] > '9')) return false;
  }
  // A leading zero is allowed only as the single digit before the dot: "0.800" passes, "03.400"
  // does not.
  return dot == 1 || text[0] != '0';
}

// Returns false in every case, so that callers can refuse with one return statement. The message
// is built first because `field` is moved from afterwards.
bool Fail(SubmissionError* error, std::string field, const std::string& what) {
  error->message = field.empty() ? what : "項目 " + field + " の値が正しくありません: " + what;
  error->field = std::move(field);
  return false;
}

// Checks one of the three passed texts and undoes its "+" to "!" rewrite.
bool ReadPassedText(const std::string& key, const std::string& value, size_t max_units,
                    std::string* out, SubmissionError* error) {
  const size_t units = Utf16Units(value);
  if (units < 1 || units > max_units) {
    return Fail(error, key, "長さは 1 から " + std::to_string(max_units) + " 文字です。");
  }
  // The passes leave none of these three: "&" and "=" are blanked or refused, and "+" has become
  // "!".
  if (value.find_first_of("&=+") != std::string::npos) {
    return Fail(error, key, "& = + の文字はプログラムから送られません。");
  }
  *out = value;
  // A "!" typed by the user was blanked or refused before sending, so each one found here stands
  // for a "+".
  for (char& c : *out) {
    if (c == '!') c = '+';
  }
  return true;
}

// VERSION..VM, all present.
template <typename Values>
bool ReadRunFields(const Values& values, Submission* s, SubmissionError* error) {
  const std::string& version = *values[kFirstRunKey];
  if (!IsVersionText(version))
    return Fail(error, "VERSION", "バージョンの書式 (例: 1.2.3) ではありません。");
  s->version = version;
  // ParseInt32Text also takes negative numbers, so the lower bound needs its own test.
  if (!ParseInt32Text(*values[kFirstRunKey + 1], &s->revision) || s->revision < 1) {
    return Fail(error, "REVISION", "1 以上の整数ではありません。");
  }
  const std::string& kernel = *values[kFirstRunKey + 2];
  if (std::find(kKernels.begin(), kKernels.end(), kernel) == kKernels.end()) {
    return Fail(error, "KERNEL", "avx512, avx2, neon, portable のどれでもありません。");
  }
  s->kernel = kernel;
  s->disturbed = ParseFlag(*values[kFirstRunKey + 3]);
  // Tests whether a flag was parsed, not its value: "0" stores false and passes.
  if (!s->disturbed) return Fail(error, "DISTURBED", "0 か 1 ではありません。");
  int32_t tenths = 0;
  if (!ParseTenths(*values[kFirstRunKey + 4], &tenths)) {
    return Fail(error, "SPREAD", "小数点以下 1 桁の 0 以上の数 (例: 0.8) ではありません。");
  }
  s->spread_tenths = tenths;
  s->virtual_machine = ParseFlag(*values[kFirstRunKey + 5]);
  if (!s->virtual_machine) return Fail(error, "VM", "0 か 1 ではありません。");
  return true;
}

}  // namespace

CheckSettings BuiltInCheckSettings(int64_t max_score_per_thread) {
  // The constants read back from the program's own encoder, so the two can
  // never be built with different ones.
  const auto addend = static_cast<uint32_t>(CheckValue(0));
  // A score of 1 adds the multiplier once to what a score of 0 gives. The unsigned subtraction
  // yields it even when the sum has wrapped.
  const uint32_t multiplier = static_cast<uint32_t>(CheckValue(1)) - addend;
  return CheckSettings{multiplier, addend, max_score_per_thread};
}

// Undoes CheckValue, or returns nothing when no non-negative int32 score fits. With multiplier 6
// and addend 5, a check of 47 gives d = 42, k = 1 and m = 3; 42 >> 1 is 21, and 21 times the
// inverse of 3 gives the score 7.
std::optional<int32_t> DecodeCheckValue(int32_t check, uint32_t multiplier, uint32_t addend) {
  if (multiplier == 0) return std::nullopt;
  // multiplier = 2^k * m with m odd: the low k bits of (check - addend) must
  // be zero, and m is inverted modulo 2^(32 - k).
  int k = 0;
  uint32_t m = multiplier;
  while ((m & 1u) == 0) {
    m >>= 1;
    ++k;
  }
  const uint32_t d = static_cast<uint32_t>(check) - addend;
  if (k > 0 && (d & ((1u << k) - 1u)) != 0) return std::nullopt;
  // An odd m is its own inverse modulo 8, so the start has three correct bits; the steps bring 6,
  // 12, 24 and then more than 32.
  uint32_t inverse = m;  // Newton's iteration doubles the correct low bits each step
  for (int i = 0; i < 5; ++i) inverse *= 2u - m * inverse;
  uint32_t score = (d >> k) * inverse;
  // An even multiplier loses the top k bits of the score, so only the low 32 - k are determined.
  // The test for k also avoids a shift by 32, which is undefined.
  if (k > 0) score &= (1u << (32 - k)) - 1u;
  // Larger values would be negative as int32, and a submitted score is never negative.
  if (score > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
  if (score * multiplier + addend != static_cast<uint32_t>(check)) return std::nullopt;
  return static_cast<int32_t>(score);
}

// "+" stays a plus and is not read as a blank, because the encoder writes a blank as "%20". On
// failure *out holds what was decoded so far.
bool PercentDecode(std::string_view in, std::string* out) {
  out->clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out->push_back(in[i]);
      continue;
    }
    // Both hex digits must exist before they are read: "%4" at the end of the text is refused.
    if (i + 2 >= in.size()) return false;
    const int hi = HexDigit(in[i + 1]);
    const int lo = HexDigit(in[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return true;
}

bool IsValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    uint32_t cp, min;
    // The ranges leave out continuation bytes, C0 and C1 (which could only start overlong forms)
    // and F5 and up (beyond U+10FFFF).
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      len = 2, cp = b0 & 0x1Fu, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      len = 3, cp = b0 & 0x0Fu, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      len = 4, cp = b0 & 0x07u, min = 0x10000;
    } else {
      return false;
    }
    if (i + len > bytes.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      const auto b = static_cast<unsigned char>(bytes[i + k]);
      if ((b & 0xC0u) != 0x80u) return false;
      cp = (cp << 6) | (b & 0x3Fu);
    }
    // `min` refuses a character written longer than needed: E0 80 80 would decode to 0, below
    // 0x800. Surrogates are refused as well.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

bool ParseSubmissionQuery(std::string_view query, const CheckSettings& settings, Submission* out,
                          SubmissionError* error) {
  std::array<std::optional<std::string>, kKeys.size()> values;
  size_t start = 0;
  // "<=" lets an empty last piece be seen, so an empty query or a trailing "&" is refused below
  // for its missing "=". After the last pair, start is size + 1 and the loop ends.
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view pair = query.substr(start, end - start);
    start = end + 1;
    // Splitting happens before decoding, so an encoded "%26" or "%3D" stays part of its value.
    // Only the first "=" separates; the key itself is not decoded.
    const size_t eq = pair.find('=');
    if (eq == std::string_view::npos) return Fail(error, "", "クエリの形式が正しくありません。");
    const std::string key(pair.substr(0, eq));
    size_t index = 0;
    while (index < kKeys.size() && kKeys[index] != key) ++index;
    if (index == kKeys.size()) return Fail(error, "", "不明な項目があります。");
    // Refusing a repeated key means no value can silently replace an earlier one. An empty value
    // counts as present here.
    if (values[index]) return Fail(error, key, "項目が2回以上あります。");
    std::string value;
    if (!PercentDecode(pair.substr(eq + 1), &value))
      return Fail(error, key, "%エンコードが壊れています。");
    // Must come before HasControl and HasFormat, which walk the bytes by their lead bytes alone.
    if (!IsValidUtf8(value)) return Fail(error, key, "UTF-8 ではありません。");
    if (HasControl(value)) return Fail(error, key, "制御文字が入っています。");
    if (HasFormat(value))
      return Fail(error, key, "書式制御文字 (ゼロ幅文字や文字の向きの指定) が入っています。");
    values[index] = std::move(value);
  }
  for (size_t i = 0; i < kFirstRunKey; ++i) {
    if (!values[i]) return Fail(error, std::string(kKeys[i]), "項目がありません。");
  }
  // The run's six keys come together or not at all; one of them present makes the others required.
  bool any_run_key = false;
  for (size_t i = kFirstRunKey; i < kKeys.size(); ++i) any_run_key |= values[i].has_value();
  if (any_run_key) {
    for (size_t i = kFirstRunKey; i < kKeys.size(); ++i) {
      if (!values[i]) {
        return Fail(error, std::string(kKeys[i]),
                    "VERSION から VM までの項目は全部そろって送られます。この項目がありません。");
      }
    }
  }

  Submission s;
  if (*values[0] != "regist") return Fail(error, "ACTION", "regist ではありません。");
  if (!ReadPassedText("HANDLE", *values[1], 32, &s.handle, error)) return false;
  if (!ReadPassedText("CPU", *values[2], kMaxCpuNameUnits, &s.cpu, error)) return false;
  if (!IsPrintableAscii(s.cpu))
    return Fail(error, "CPU", "プロセッサ名は半角英数字と記号だけです。");
  if (!ReadPassedText("OS", *values[3], kMaxOsNameUnits, &s.os, error)) return false;
  if (!IsClockText(*values[4]))
    return Fail(error, "FREQ", "クロックの書式 (例: 3.400GHz) ではありません。");
  s.clock = *values[4];
  if (!ParseInt32Text(*values[5], &s.processors) || s.processors < 1 ||
      s.processors > kMaxProcessors) {
    return Fail(error, "PROCESSER",
                "1 から " + std::to_string(kMaxProcessors) + " までの整数ではありません。");
  }
  if (!ParseInt32Text(*values[6], &s.threads) || s.threads < kMinThreads ||
      s.threads > kMaxThreads) {
    return Fail(error, "THREAD",
                std::to_string(kMinThreads) + " から " + std::to_string(kMaxThreads) +
                    " までの整数ではありません。");
  }
  // With 4 processors, 8 threads pass and 9 are refused.
  if (s.threads > 2 * s.processors)
    return Fail(error, "THREAD", "プロセッサ数の2倍を超えています。");
  if (!ParseInt32Text(*values[7], &s.check)) return Fail(error, "1354WC", "整数ではありません。");
  const std::optional<int32_t> score =
      DecodeCheckValue(s.check, settings.multiplier, settings.addend);
  if (!score) return Fail(error, "1354WC", "チェック値が合いません。");
  // The limit grows with the threads, which were checked above, so the score can be judged only
  // after THREAD is read.
  if (*score > settings.max_score_per_thread * s.threads) {
    return Fail(error, "1354WC", "スコアがありえない値です。");
  }
  s.score = *score;
  if (any_run_key && !ReadRunFields(values, &s, error)) return false;
  *out = std::move(s);
  return true;
}

}  // namespace kelvrane
