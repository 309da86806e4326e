#include "common/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <vector>

#include "common/file_read.h"
#include "common/utf.h"

namespace kelvrane {
namespace {

constexpr std::string_view kFileName = "kelvrane.INI";
constexpr std::string_view kFolderName = "kelvrane";

// ---- Reading and writing whole files ----------------------------------

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Creates each missing folder of `dir` (mode 0700, as configuration folders
// are private).
bool MakeFolders(const std::string& dir) {
  if (dir.empty()) return true;
  for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string part = dir.substr(0, slash);
    if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat info {};
  return stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Writes `text` to a temporary file beside `path`, flushes it and renames it
// over `path`; the folder entry is flushed too, so the rename survives a
// crash. On any failure the temporary file is removed and `path` untouched.
bool ReplaceFileAtomically(const std::string& path, std::string_view text, mode_t mode) {
  const std::string folder = FolderOf(path);
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  const int dir_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    (void)fsync(dir_fd);
    close(dir_fd);
  }
  return true;
}

// ---- The INI text ------------------------------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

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

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t newline = text.find('\n', start);
    const size_t end = newline == std::string_view::npos ? text.size() : newline + 1;
    std::string_view line = text.substr(start, (newline == std::string_view::npos ? text.size() : newline) - start);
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
  size_t line = 0;          // the key's line
  size_t insert_line = 0;   // after the section's last non-blank line
  std::string_view raw_value;
};

KeyPlace FindKey(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
  KeyPlace place;
  bool inside = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view text = lines[i].text;
    if (std::optional<std::string_view> name = SectionName(text)) {
      if (inside) return place;  // the first matching section alone counts
      inside = EqualsIgnoringAsciiCase(*name, section);
      if (inside) {
        place.section_found = true;
        place.insert_line = i + 1;
      }
      continue;
    }
    if (!inside) continue;
    if (!Trim(text).empty()) place.insert_line = i + 1;
    if (IsComment(text)) continue;
    const size_t eq = text.find('=');
    if (eq == std::string_view::npos) continue;
    if (!EqualsIgnoringAsciiCase(Trim(text.substr(0, eq)), key)) continue;
    place.key_found = true;
    place.line = i;
    place.raw_value = text.substr(eq + 1);
    return place;
  }
  return place;
}

bool NeedsQuotes(std::string_view value) {
  if (value.empty()) return false;
  if (IsBlank(value.front()) || IsBlank(value.back()) || value.front() == '"') return true;
  for (char c : value) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return true;
  }
  return false;
}

std::string QuoteValue(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (char c : value) {
    const unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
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
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::string(value);
  const std::string_view inner = value.substr(1, value.size() - 2);
  std::string out;
  for (size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] != '\\' || i + 1 >= inner.size()) {
      out += inner[i];
      continue;
    }
    const char next = inner[i + 1];
    switch (next) {
      case '"': out += '"'; ++i; break;
      case '\\': out += '\\'; ++i; break;
      case 'n': out += '\n'; ++i; break;
      case 'r': out += '\r'; ++i; break;
      case 't': out += '\t'; ++i; break;
      case 'x':
        if (i + 3 < inner.size() && HexDigit(inner[i + 2]) >= 0 && HexDigit(inner[i + 3]) >= 0) {
          out += static_cast<char>(HexDigit(inner[i + 2]) * 16 + HexDigit(inner[i + 3]));
          i += 3;
        } else {
          out += '\\';
        }
        break;
      default:
        out += '\\';  // an unknown escape stays as it is written
    }
  }
  return out;
}

bool HoldsZeroByte(std::string_view text) { return text.find('\0') != std::string_view::npos; }

std::string_view WithoutByteOrderMark(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

}  // namespace

std::string ProfileFilePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  if (config != nullptr && config[0] == '/') {
    folder = config;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    folder = std::string(home) + "/.config";
  } else {
    return {};
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder == "/") folder.clear();
  return folder + "/" + std::string(kFolderName) + "/" + std::string(kFileName);
}

CString ReadProfileString(const std::string& path, std::u16string_view section, std::u16string_view key,
                          std::u16string_view default_value) {
  std::string text;
  bool too_large = false;
  if (path.empty() || ReadFileHead(path, kProfileMaxBytes, &text, &too_large) != FileReadStatus::kRead ||
      too_large || HoldsZeroByte(text)) {
    return CString(default_value);
  }
  const std::vector<Line> lines = SplitLines(WithoutByteOrderMark(text));
  const KeyPlace place = FindKey(lines, ToUtf8(section), ToUtf8(key));
  if (!place.key_found) return CString(default_value);
  return FromUtf8(UnquoteValue(place.raw_value));
}

bool WriteProfileString(const std::string& path, std::u16string_view section, std::u16string_view key,
                        std::u16string_view value) {
  if (path.empty()) return false;
  const std::string section_utf8 = ToUtf8(section);
  const std::string key_utf8 = ToUtf8(key);
  // A name with a line break or "]" / "=" in it could not be found again.
  for (const std::string& name : {section_utf8, key_utf8}) {
    if (Trim(name).empty() || name.find_first_of("\r\n]=") != std::string::npos) return false;
  }

  // Write to the file a symbolic link points at, not over the link.
  std::string target = path;
  if (char* resolved = realpath(path.c_str(), nullptr)) {
    target = resolved;
    std::free(resolved);
  }

  std::string text;
  bool too_large = false;
  mode_t mode = 0600;
  switch (ReadFileHead(target, kProfileMaxBytes, &text, &too_large)) {
    case FileReadStatus::kRead: {
      if (too_large) return false;  // not ours to cut short
      struct stat info {};
      if (stat(target.c_str(), &info) == 0) mode = info.st_mode & 07777;
      break;
    }
    case FileReadStatus::kMissing:
      text.clear();
      if (!MakeFolders(FolderOf(target))) return false;
      break;
    case FileReadStatus::kFailed:
      return false;
  }
  if (HoldsZeroByte(text)) text.clear();  // not a profile: nothing to keep

  const std::string_view body = WithoutByteOrderMark(text);
  const size_t body_offset = text.size() - body.size();
  const std::vector<Line> lines = SplitLines(body);
  const bool crlf = !lines.empty() && body.substr(0, lines[0].end).find("\r\n") != std::string_view::npos;
  const std::string_view newline = crlf ? "\r\n" : "\n";
  const std::string utf8_value = ToUtf8(value);
  const std::string entry = key_utf8 + "=" + (NeedsQuotes(utf8_value) ? QuoteValue(utf8_value) : utf8_value);

  const KeyPlace place = FindKey(lines, section_utf8, key_utf8);
  std::string out;
  if (place.key_found) {
    const Line& line = lines[place.line];
    out = text.substr(0, body_offset + line.begin) + entry + std::string(newline) +
          text.substr(body_offset + line.end);
  } else if (place.section_found) {
    const size_t at = place.insert_line < lines.size() ? body_offset + lines[place.insert_line].begin : text.size();
    std::string before = text.substr(0, at);
    if (!before.empty() && before.back() != '\n') before += newline;
    out = before + entry + std::string(newline) + text.substr(at);
  } else {
    out = text;
    if (!out.empty() && out.back() != '\n') out += newline;
    out += "[" + section_utf8 + "]" + std::string(newline) + entry + std::string(newline);
  }
  return ReplaceFileAtomically(target, out, mode);
}

}  // namespace kelvrane
