#include "platform/url_opener.h"

#include <QUrl>

#include "platform/dialog.h"
#include "platform/qt_text.h"

namespace kelvrane {
namespace {

UrlOpener& Opener() {
  static UrlOpener opener;
  return opener;
}

// The outcome reaches the caller as it would from the desktop: when nothing
// holds the program.
void Report(const UrlOpenedCallback& done, bool opened) {
  if (done) RunWhenInputAllowed([done, opened] { done(opened); });
}

}  // namespace

void OpenUrl(const CString& text, UrlOpenedCallback done) {
  if (Opener()) {
    Report(done, Opener()(text));
    return;
  }
  const QUrl url(ToQString(text), QUrl::TolerantMode);
  if (!url.isValid() || url.scheme().isEmpty()) {
    Report(done, false);
    return;
  }
  OpenWithDesktop(QString::fromLatin1(url.toEncoded()), std::move(done));
}

UrlOpener SetUrlOpener(UrlOpener opener) {
  UrlOpener previous = std::move(Opener());
  Opener() = std::move(opener);
  return previous;
}

}  // namespace kelvrane
