// Opening a URL in the user's browser without a window toolkit (the command
// line; the desktop program opens URLs through Qt instead).
//
// Only URLs of the schemes "http:", "https:" and "mailto:" are handed over at
// all. On POSIX systems no shell is ever involved: the opener program gets the
// URL as its one argument through posix_spawn. On Windows the URL goes to the
// shell's default verb (ShellExecuteW), which opens the user's browser or mail
// program.
#ifndef KELVRANE_PUBLISH_URL_OPENER_H_
#define KELVRANE_PUBLISH_URL_OPENER_H_

#include <string>
#include <string_view>

namespace kelvrane {

// True when `url` starts with "http:", "https:" or "mailto:" (letter case
// ignored, as for any scheme) and holds no control character or blank.
bool IsOpenableUrl(std::string_view url);

enum class OpenUrlResult {
  kOpened,        // the opener ran and reported success
  kRefused,       // not an openable URL; nothing was started
  kNotStarted,    // the opener program could not be started (missing)
  kOpenerFailed,  // the opener ran and reported failure (no browser, ...)
};

// Starts `opener` (looked up in PATH when it has no slash; "xdg-open" by
// default) with the encoded URL (see EncodeUrlForHandOver) as its only
// argument and waits for it to end (xdg-open ends once the browser has the
// URL). On Windows `opener` is not used: the shell opens the URL, and
// kOpenerFailed means it reported failure. The opener inherits the environment and stdin; its
// stdout goes to our stderr, so it never mixes with the program's own output. Blocks the calling
// thread; safe from any thread.
OpenUrlResult OpenUrlInBrowser(const std::string& encoded_url, const char* opener = "xdg-open");

}  // namespace kelvrane

#endif  // KELVRANE_PUBLISH_URL_OPENER_H_
