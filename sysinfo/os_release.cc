#include "sysinfo/os_release.h"

#include "common/text_clean.h"
#include "common/utf.h"
#include "sysinfo/os_name.h"

namespace kelvrane {
namespace {

bool IsKeyStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsKeyChar(char c) { return IsKeyStart(c) || (c >= '0' && c <= '9'); }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// One shell word: bare text (a backslash takes the next character as it is),
// double-quoted text (a backslash escapes only $ ` " \), single-quoted text
// (taken literally), in any sequence. Ends at an unquoted blank. nullopt when
// a quote is left open or the line ends in a lone backslash.
std::optional<std::string> ParseShellWord(std::string_view text) {
  std::string value;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (IsBlank(c)) break;
    if (c == '\'') {
      const size_t end = text.find('\'', i + 1);
      if (end == std::string_view::npos) return std::nullopt;
      value.append(text.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (c == '"') {
      ++i;
      bool closed = false;
      while (i < text.size()) {
        const char d = text[i];
        if (d == '"') {
          closed = true;
          ++i;
          break;
        }
        if (d == '\\' && i + 1 < text.size() &&
            (text[i + 1] == '$' || text[i + 1] == '`' || text[i + 1] == '"' ||
             text[i + 1] == '\\')) {
          value += text[i + 1];
          i += 2;
          continue;
        }
        value += d;
        ++i;
      }
      if (!closed) return std::nullopt;
    } else if (c == '\\') {
      if (i + 1 >= text.size()) return std::nullopt;
      value += text[i + 1];
      i += 2;
    } else {
      value += c;
      ++i;
    }
  }
  // Anything after the word other than a comment makes the line no plain
  // assignment; such a line is not ours to guess at.
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i < text.size() && text[i] != '#') return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> FindOsReleaseValue(std::string_view text, std::string_view key) {
  std::optional<std::string> found;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    if (line.empty() || line.front() == '#' || !IsKeyStart(line.front())) continue;
    size_t eq = 0;
    while (eq < line.size() && IsKeyChar(line[eq])) ++eq;
    if (eq >= line.size() || line[eq] != '=') continue;
    if (line.substr(0, eq) != key) continue;
    if (std::optional<std::string> value = ParseShellWord(line.substr(eq + 1)))
      found = std::move(value);
    if (end == text.size()) break;
  }
  return found;
}

std::string OsReleaseDistributionName(std::string_view text) {
  if (std::optional<std::string> pretty = FindOsReleaseValue(text, "PRETTY_NAME");
      pretty && !pretty->empty()) {
    return *pretty;
  }
  std::string name = FindOsReleaseValue(text, "NAME").value_or("");
  const std::string version = FindOsReleaseValue(text, "VERSION").value_or("");
  if (!name.empty() && !version.empty()) name += ' ';
  return name + version;
}

uint16_t ArchitectureFromMachine(std::string_view machine) {
  if (machine == "x86_64" || machine == "amd64") return kProcessorArchitectureX64;
  if (machine.size() == 4 && machine[0] == 'i' && machine[1] >= '3' && machine[1] <= '6' &&
      machine.substr(2) == "86") {
    return kProcessorArchitectureX86;
  }
  if (machine == "ia64") return kProcessorArchitectureItanium;
  if (machine == "aarch64" || machine == "arm64") return kProcessorArchitectureArm64;
  return kProcessorArchitectureUnknown;
}

std::u16string_view BitnessSuffix(uint16_t architecture) {
  if (architecture == kProcessorArchitectureX64) return u" 64-bit";
  if (architecture == kProcessorArchitectureX86) return u" 32-bit";
  return u"";
}

CString ComposeSystemOsName(std::string_view distribution, std::string_view kernel_name,
                            std::string_view kernel_release, std::string_view machine) {
  std::string kernel(kernel_name);
  if (!kernel.empty() && !kernel_release.empty()) kernel += ' ';
  kernel += kernel_release;

  std::string joined(distribution);
  if (!joined.empty() && !kernel.empty()) joined += ", ";
  joined += kernel;

  CString name = WithoutControlCharacters(FromUtf8(joined));
  // Must precede the suffix, or a system known only by its machine would be named " 64-bit".
  if (name.empty()) return name;
  if (!machine.empty()) name += BitnessSuffix(ArchitectureFromMachine(machine));

  // The suffix is already attached here, so an overlong name loses its bitness first.
  if (name.size() > kSystemOsNameMaxUnits) {
    size_t cut = kSystemOsNameMaxUnits;
    // If the last unit kept is a high surrogate, its partner falls beyond the cut; dropping it too
    // leaves 254 units.
    if (name[cut - 1] >= 0xD800 && name[cut - 1] <= 0xDBFF) --cut;
    name.resize(cut);
  }
  return name;
}

}  // namespace kelvrane
