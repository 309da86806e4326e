#include "platform/url_opener.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/qt_text.h"

namespace kelvrane {
namespace {

UrlOpener& Opener() {
  static UrlOpener opener;
  return opener;
}

bool OpenWithDesktop(const CString& text) {
  const QUrl url(ToQString(text), QUrl::TolerantMode);
  if (!url.isValid() || url.scheme().isEmpty()) return false;
  return QDesktopServices::openUrl(url);
}

}  // namespace

bool OpenUrl(const CString& url) {
  if (Opener()) return Opener()(url);
  return OpenWithDesktop(url);
}

UrlOpener SetUrlOpener(UrlOpener opener) {
  UrlOpener previous = std::move(Opener());
  Opener() = std::move(opener);
  return previous;
}

}  // namespace kelvrane
