// Opening a link (a web address or a "mailto:" address) with the user's
// default program, never through a shell.
//
// The text should already be an encoded URL; Qt's tolerant parsing encodes
// what is left (a blank, a non-ASCII letter), and a text without a scheme is
// not opened. Whether the desktop could open it is not reported to the user (the
// windows ignore the answer), but it is returned for whoever wants it.
#ifndef KELVRANE_PLATFORM_URL_OPENER_H_
#define KELVRANE_PLATFORM_URL_OPENER_H_

#include <functional>

#include "common/cstring.h"

namespace kelvrane {

// Hands `url` to QDesktopServices::openUrl (or to the installed opener).
// UI thread only.
bool OpenUrl(const CString& url);

using UrlOpener = std::function<bool(const CString& url)>;

// Installs `opener` (an empty one restores QDesktopServices) and returns the
// previous one.
UrlOpener SetUrlOpener(UrlOpener opener);

}  // namespace kelvrane

#endif  // KELVRANE_PLATFORM_URL_OPENER_H_
