/*
 * Decides by scheme and by forbidden bytes whether a URL may be handed to an opener.
 */
#include "publish/url_opener.h"

#include <string_view>

namespace kelvrane {
namespace {

// The prefix must be in lower case, as only the text's letters are folded.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool IsOpenableUrl(std::string_view url) {
  if (!StartsWithIgnoringCase(url, "http:") && !StartsWithIgnoringCase(url, "https:") &&
      !StartsWithIgnoringCase(url, "mailto:")) {
    return false;
  }
  for (char c : url) {
    // Unsigned, so that bytes from 0x80 up do not count as negative.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F) return false;
  }
  return true;
}

}  // namespace kelvrane
