// Opening a link (a web address or a "mailto:" address) with the user's
// default program, never through a shell.
//
// The text should already be an encoded URL; the desktop's side encodes
// what is left (a blank, a non-ASCII letter), and a text without a scheme is
// not opened. The desktop's opener runs as a process of its own; the caller
// learns afterwards whether it could open the link, so that a missing browser
// is not a silent failure.
#ifndef KELVRANE_PLATFORM_URL_OPENER_H_
#define KELVRANE_PLATFORM_URL_OPENER_H_

#include <functional>

#include "common/cstring.h"

namespace kelvrane {

// Called once with whether the desktop could open the link.
using UrlOpenedCallback = std::function<void(bool opened)>;

// Hands `url` to the desktop's opener (or to the installed one) and returns
// at once. `done`, when given, runs later on the UI thread, and never while a
// CInputBlock holds the program (see platform/dialog.h). An opener that is
// still busy after some seconds counts as having opened the link: a browser
// started in the foreground keeps it running for as long as it is open.
// UI thread only.
void OpenUrl(const CString& url, UrlOpenedCallback done = {});

// A replacement opener for tests: gets the URL text and says at once whether
// it opened it.
using UrlOpener = std::function<bool(const CString& url)>;

// Installs `opener` (an empty one restores the desktop's) and returns the
// previous one.
UrlOpener SetUrlOpener(UrlOpener opener);

// The desktop's side, one file per system: hands the URL to the system's
// opener and reports its outcome through `done` (see ReportOpened).
void OpenWithDesktop(const CString& url, UrlOpenedCallback done);

// Runs `done` with `opened` as the outcome reaches a caller from the
// desktop: when nothing holds the program.
void ReportOpened(const UrlOpenedCallback& done, bool opened);

}  // namespace kelvrane

#endif  // KELVRANE_PLATFORM_URL_OPENER_H_
