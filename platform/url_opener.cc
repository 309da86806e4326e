/*
 * Sends a link to the replacement opener when one is set, else to the desktop; the replacement's
 * immediate answer still goes through RunWhenInputAllowed.
 */
#include "platform/url_opener.h"

#include "platform/dialog.h"

namespace kelvrane {
namespace {

UrlOpener& Opener() {
  static UrlOpener opener;
  return opener;
}

}  // namespace

void ReportOpened(const UrlOpenedCallback& done, bool opened) {
  // The task holds its own copy of done, since the caller's may be gone when it runs.
  if (done) RunWhenInputAllowed([done, opened] { done(opened); });
}

void OpenUrl(const CString& text, UrlOpenedCallback done) {
  if (Opener()) {
    ReportOpened(done, Opener()(text));
    return;
  }
  OpenWithDesktop(text, std::move(done));
}

UrlOpener SetUrlOpener(UrlOpener opener) {
  UrlOpener previous = std::move(Opener());
  Opener() = std::move(opener);
  return previous;
}

}  // namespace kelvrane
