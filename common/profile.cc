/*
 * Reads and writes single values in an INI-style text file while leaving the rest of its text
 * alone. Both directions load the whole file through ReadProfileText, split it into lines that
 * remember their offsets, and let FindKey locate the key. A read decodes the raw value it found; a
 * write splices one new line in at those offsets and hands the full text to ReplaceFileAtomically.
 * Nothing is cached between calls, so each one sees the file as it is then. Quoting and unquoting
 * must stay each other's inverse, or a stored value would come back changed.
 */
#include "common/profile.h"

#include <optional>
#include <vector>

#include "common/file_read.h"
#include "common/file_replace.h"
#include "common/profile_path.h"
#include "common/utf.h"

namespace kelvrane {
namespace {

// ---- The INI text ------------------------------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Strips spaces and tabs only. The result is a view into the caller's text and lives no longer
// than that.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Folds A to Z alone, whatever the locale; bytes of non-ASCII characters must match exactly.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

struct Line {
  std::string_view text;  // without its line break
  size_t begin = 0;       // offset of the line in the file
  size_t end = 0;         // offset just past its line break
};

// The offsets cover the text without gaps, line breaks included, so that a caller can cut out or
// insert whole lines. "a=1\r\nb" gives "a=1" at 0 to 5 and "b" at 5 to 6; empty text gives no
// lines.
std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t newline = text.find('\n', start);
    const size_t end = newline == std::string_view::npos ? text.size() : newline + 1;
    std::string_view line =
        text.substr(start, (newline == std::string_view::npos ? text.size() : newline) - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back({line, start, end});
    start = end;
  }
  return lines;
}

// The section name of a "[name]" line.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  const size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  // Whatever follows the first ']' is ignored: "[ a ] x" names the section "a".
  return Trim(line.substr(1, close - 1));
}

bool IsComment(std::string_view line) {
  line = Trim(line);
  return !line.empty() && (line.front() == ';' || line.front() == '#');
}

// Where the key's line is, or where the section ends when the key is missing.
struct KeyPlace {
  bool section_found = false;
  bool key_found = false;
  size_t line = 0;         // the key's line
  size_t insert_line = 0;  // after the section's last non-blank line
  std::string_view raw_value;
};

// The first matching key in the first matching section wins; later duplicates are ignored. The
// returned raw_value is a view into the text behind `lines`, which has to outlive it.
KeyPlace FindKey(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
  KeyPlace place;
  bool inside = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view text = lines[i].text;
    // Tested before anything else, so a line such as "[a]=1" starts a section and is not taken for
    // a key.
    if (std::optional<std::string_view> name = SectionName(text)) {
      if (inside) return place;  // the first matching section alone counts
      inside = EqualsIgnoringAsciiCase(*name, section);
      if (inside) {
        place.section_found = true;
        // A section with nothing but its header takes a new key directly below it.
        place.insert_line = i + 1;
      }
      continue;
    }
    if (!inside) continue;
    // Comments count as content here, so a new key goes below them, while blank lines before the
    // next section stay below the new key.
    if (!Trim(text).empty()) place.insert_line = i + 1;
    if (IsComment(text)) continue;
    const size_t eq = text.find('=');
    if (eq == std::string_view::npos) continue;
    if (!EqualsIgnoringAsciiCase(Trim(text.substr(0, eq)), key)) continue;
    place.key_found = true;
    place.line = i;
    // Kept undecoded, with its blanks and quotes; UnquoteValue deals with both.
    place.raw_value = text.substr(eq + 1);
    return place;
  }
  return place;
}

// True for values that a plain line would not give back: UnquoteValue trims outer blanks and
// strips quotes, and a control character such as a newline would break the line. A backslash alone
// needs no quotes, because escapes are decoded only inside them: C:\new is stored as it stands.
bool NeedsQuotes(std::string_view value) {
  if (value.empty()) return false;
  if (IsBlank(value.front()) || IsBlank(value.back()) || value.front() == '"') return true;
  for (char c : value) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return true;
  }
  return false;
}

// Writes what UnquoteValue reverses. Bytes from 0x80 up pass unchanged, so UTF-8 text stays
// readable in the file.
std::string QuoteValue(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (char c : value) {
    const unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Control characters without a short escape become two hex digits: 0x1F gives \x1F, from
        // 0x1F >> 4 = 1 and 0x1F & 0xF = 15.
        if (u < 0x20 || u == 0x7F) {
          out += "\\x";
          out += kHex[u >> 4];
          out += kHex[u & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string UnquoteValue(std::string_view raw) {
  const std::string_view value = Trim(raw);
  // Without a quote at both ends the text is taken literally, backslashes included; a lone quote
  // character is too short to be a pair.
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::string(value);
  const std::string_view inner = value.substr(1, value.size() - 2);
  std::string out;
  for (size_t i = 0; i < inner.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (inner[i] != '\\' || i + 1 >= inner.size()) {
      out += inner[i];
      continue;
    }
    const char next = inner[i + 1];
    switch (next) {
      case '"':
        out += '"';
        ++i;
        break;
      case '\\':
        out += '\\';
        ++i;
        break;
      case 'n':
        out += '\n';
        ++i;
        break;
      case 'r':
        out += '\r';
        ++i;
        break;
      case 't':
        out += '\t';
        ++i;
        break;
      case 'x':
        // Both digits must lie inside the quotes. \x1F yields 1 * 16 + 15 = 31, and i moves past
        // all four characters with the loop's own step.
        if (i + 3 < inner.size() && HexDigit(inner[i + 2]) >= 0 && HexDigit(inner[i + 3]) >= 0) {
          out += static_cast<char>(HexDigit(inner[i + 2]) * 16 + HexDigit(inner[i + 3]));
          i += 3;
        } else {
          // Only the backslash is written; the x and what follows are copied by the next rounds as
          // ordinary characters.
          out += '\\';
        }
        break;
      default:
        out += '\\';  // an unknown escape stays as it is written
    }
  }
  return out;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

// Whether `text` is a profile this program may read and rewrite. Anything
// else is left exactly as it is: a rewrite would lose what we cannot decode.
ProfileStatus Classify(std::string_view text) {
  // Checked before the UTF-8 test so that UTF-16 text gets its own reason.
  if (text.find('\0') != std::string_view::npos || text.substr(0, 2) == "\xFF\xFE" ||
      text.substr(0, 2) == "\xFE\xFF") {
    return ProfileStatus::kNotText;
  }
  // Bytes that do not survive decoding and encoding again would be altered by a rewrite.
  if (ToUtf8(FromUtf8(text)) != text) return ProfileStatus::kNotUtf8;
  return ProfileStatus::kOk;
}

// The file's text, or why there is none to use. A missing file is an empty one.
ProfileStatus ReadProfileText(const std::string& path, std::string* text, bool* missing = nullptr) {
  if (path.empty()) return ProfileStatus::kNoPath;
  bool too_large = false;
  switch (ReadFileHead(path, kProfileMaxBytes, text, &too_large)) {
    case FileReadStatus::kRead:
      // Size is judged first: text over the limit is reported as too large whatever it holds.
      return too_large ? ProfileStatus::kTooLarge : Classify(*text);
    case FileReadStatus::kMissing:
      text->clear();
      // Set only here and not cleared elsewhere, so the caller starts it as false.
      if (missing != nullptr) *missing = true;
      return ProfileStatus::kOk;
    case FileReadStatus::kFailed:
      break;
  }
  return ProfileStatus::kUnreadable;
}

// The names as the file's lines hold them, or nothing when a name could not
// be found again once written.
std::optional<std::string> NameForFile(std::u16string_view name, bool is_key) {
  // Trimmed because FindKey compares trimmed names.
  const std::string text(Trim(ToUtf8(name)));
  // A ']' would end a section name early and a '=' a key name; both are refused for either kind.
  if (text.empty() || text.find_first_of("]=") != std::string::npos) return std::nullopt;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return std::nullopt;
  }
  // A key line that starts like a section or a comment is not read as a key.
  if (is_key && (text.front() == '[' || text.front() == ';' || text.front() == '#'))
    return std::nullopt;
  return text;
}

ProfileStatus FromReplaceStatus(ReplaceStatus status) {
  switch (status) {
    case ReplaceStatus::kReplaced:
      return ProfileStatus::kOk;
    case ReplaceStatus::kReadOnly:
      return ProfileStatus::kReadOnly;
    case ReplaceStatus::kNotOwned:
      return ProfileStatus::kNotOwned;
    case ReplaceStatus::kDanglingLink:
      return ProfileStatus::kDanglingLink;
    case ReplaceStatus::kHardLinked:
      return ProfileStatus::kHardLinked;
    case ReplaceStatus::kNotRegular:
      return ProfileStatus::kUnreadable;
    case ReplaceStatus::kFailed:
      break;
  }
  return ProfileStatus::kWriteFailed;
}

// The text with `key` in `section` set to `entry` (a whole "Key=Value").
std::string WithEntry(const std::string& text, const std::string& section, const std::string& key,
                      const std::string& entry, std::optional<std::string>* old_value) {
  // Line offsets count from the body, after a byte order mark. body_offset (3 with the mark, 0
  // without) turns them into offsets in `text`, and the mark survives the rewrite.
  const std::string_view body = WithoutByteOrderMark(text);
  const size_t body_offset = text.size() - body.size();
  const std::vector<Line> lines = SplitLines(body);
  // The first line decides for the whole file; one without a CRLF there, or an empty file, gets
  // "\n".
  const bool crlf =
      !lines.empty() && body.substr(0, lines[0].end).find("\r\n") != std::string_view::npos;
  const std::string newline = crlf ? "\r\n" : "\n";

  const KeyPlace place = FindKey(lines, section, key);
  if (place.key_found) {
    *old_value = UnquoteValue(place.raw_value);
    // The whole line is replaced, so its indentation and the key's old spelling give way to
    // `entry`, and a last line without a break gains one.
    const Line& line = lines[place.line];
    return text.substr(0, body_offset + line.begin) + entry + newline +
           text.substr(body_offset + line.end);
  }
  if (place.section_found) {
    // With "[a]\nx=1\n\n[b]\n" and a new y=2 in a, insert_line is 2 and that line begins at 8, so
    // y=2 lands after x=1 and before the blank line.
    const size_t at = place.insert_line < lines.size()
                          ? body_offset + lines[place.insert_line].begin
                          : text.size();
    std::string before = text.substr(0, at);
    // The file's last line may lack a break; without this the entry would be glued to it.
    if (!before.empty() && before.back() != '\n') before += newline;
    return before + entry + newline + text.substr(at);
  }
  std::string out = text;
  if (!out.empty() && out.back() != '\n') out += newline;
  return out + "[" + section + "]" + newline + entry + newline;
}

ProfileStatus WriteValue(const std::string& path, std::u16string_view section,
                         std::u16string_view key, std::u16string_view value) {
  // Names are checked before the file is touched, so a bad name is reported even when the profile
  // is unreadable.
  const std::optional<std::string> section_name = NameForFile(section, false);
  const std::optional<std::string> key_name = NameForFile(key, true);
  if (!section_name || !key_name) return ProfileStatus::kBadName;
  std::string text;
  if (const ProfileStatus read = ReadProfileText(path, &text); read != ProfileStatus::kOk)
    return read;

  const std::string utf8_value = ToUtf8(value);
  const std::string entry =
      *key_name + "=" + (NeedsQuotes(utf8_value) ? QuoteValue(utf8_value) : utf8_value);
  std::optional<std::string> old_value;
  const std::string out = WithEntry(text, *section_name, *key_name, entry, &old_value);
  // Compares decoded values, so a different quoting of the same value is no reason to write. A
  // missing key leaves old_value empty, which equals no string: storing an empty value under a new
  // key still writes.
  if (old_value == utf8_value)
    return ProfileStatus::kOk;  // nothing to change: the file stays as the user left it
  return FromReplaceStatus(ReplaceFileAtomically(path, out));
}

}  // namespace

// The returned texts are constants that the caller need not free. A status added later needs its
// words here and in ProfileStatusWords, or both fall through to an empty text.
const char* ProfileStatusText(ProfileStatus status) {
  switch (status) {
    case ProfileStatus::kOk:
      return "";
    case ProfileStatus::kNoPath:
      return kProfileNoPathText;
    case ProfileStatus::kBadName:
      return "the section or key name cannot be stored in the profile";
    case ProfileStatus::kUnreadable:
      return "the profile could not be read";
    case ProfileStatus::kTooLarge:
      return "the profile is larger than 256 KiB; it was left as it is";
    case ProfileStatus::kNotText:
      return "the profile is not UTF-8 text (it holds a zero byte or is UTF-16); it was left as it "
             "is";
    case ProfileStatus::kNotUtf8:
      return "the profile is not valid UTF-8 (another encoding?); it was left as it is";
    case ProfileStatus::kReadOnly:
      return "the profile is read-only; it was left as it is";
    case ProfileStatus::kNotOwned:
      return "the profile, or a link to it, belongs to another user; it was left as it is";
    case ProfileStatus::kDanglingLink:
      return "the profile is a symbolic link to a file that does not exist";
    case ProfileStatus::kHardLinked:
      return "the profile has other hard links that a rewrite would separate; it was left as it is";
    case ProfileStatus::kWriteFailed:
      return "the profile could not be written";
  }
  return "";
}

const char16_t* ProfileStatusWords(ProfileStatus status) {
  switch (status) {
    case ProfileStatus::kOk:
      return u"";
    case ProfileStatus::kNoPath:
      return u"保存先のフォルダが分かりません。";
    case ProfileStatus::kBadName:
      return u"セクション名またはキー名を保存できません。";
    case ProfileStatus::kUnreadable:
      return u"ファイルを読み込めませんでした。";
    case ProfileStatus::kTooLarge:
      return u"ファイルが 256 KiB を超えています。";
    case ProfileStatus::kNotText:
      return u"ファイルが UTF-8 のテキストではありません（ゼロのバイトを含むか UTF-16 です）。";
    case ProfileStatus::kNotUtf8:
      return u"ファイルの内容が UTF-8 ではありません（別の文字コードかもしれません）。";
    case ProfileStatus::kReadOnly:
      return u"ファイルが読み取り専用です。";
    case ProfileStatus::kNotOwned:
      return u"ファイル（またはそこへのリンク）が別のユーザーのものです。";
    case ProfileStatus::kDanglingLink:
      return u"ファイルが、存在しないファイルへのシンボリックリンクです。";
    case ProfileStatus::kHardLinked:
      return u"ファイルに別のハードリンクがあり、書き換えると切り離されます。";
    case ProfileStatus::kWriteFailed:
      return u"ファイルを書き込めませんでした。";
  }
  return u"";
}

CString ReadProfileString(const std::string& path, std::u16string_view section,
                          std::u16string_view key, std::u16string_view default_value,
                          ProfileStatus* status) {
  bool missing = false;
  std::string text;
  const ProfileStatus read = ReadProfileText(path, &text, &missing);
  // A missing file reports kOk here, even though the result then comes from elsewhere.
  if (status != nullptr) *status = read;
  // Text that is not valid UTF-8 is still searched, so its values can be read although WriteValue
  // refuses to rewrite such a file.
  if (read != ProfileStatus::kOk && read != ProfileStatus::kNotUtf8) return CString(default_value);
  if (missing) {
    // Until the profile is first written, a value kept where an earlier
    // version of the program kept it counts.
    if (std::optional<CString> earlier = ReadEarlierProfileValue(path, section, key))
      return *earlier;
    return CString(default_value);
  }
  const std::vector<Line> lines = SplitLines(WithoutByteOrderMark(text));
  // The converted names last only for this statement; `place` keeps views into `text` alone.
  const KeyPlace place = FindKey(lines, Trim(ToUtf8(section)), Trim(ToUtf8(key)));
  if (!place.key_found) return CString(default_value);
  return FromUtf8(UnquoteValue(place.raw_value));
}

bool WriteProfileString(const std::string& path, std::u16string_view section,
                        std::u16string_view key, std::u16string_view value, ProfileStatus* status) {
  const ProfileStatus result = WriteValue(path, section, key, value);
  if (status != nullptr) *status = result;
  // Also true when the value was already stored and no write took place.
  return result == ProfileStatus::kOk;
}

}  // namespace kelvrane
