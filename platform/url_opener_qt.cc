// The desktop's opener on Linux: xdg-open, found in PATH, which passes the
// link on to the desktop environment's own opener or to the browser.
// QDesktopServices runs the same program but answers true whether or not it
// succeeded, so the program is run here and its exit status looked at.
#include <QCoreApplication>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "platform/dialog.h"
#include "platform/qt_text.h"
#include "platform/url_opener.h"

namespace kelvrane {
namespace {

// xdg-open ends once the desktop has the link, but with some browsers it
// starts the browser in the foreground and waits for it to close. Still
// running after this long, it has found a browser.
constexpr int kOpenerBusyMs = 10000;

}  // namespace

void OpenWithDesktop(const CString& text, UrlOpenedCallback done) {
  // Tolerant parsing encodes what is left unencoded (a blank, a non-ASCII
  // letter).
  const QUrl url(ToQString(text), QUrl::TolerantMode);
  if (!url.isValid() || url.scheme().isEmpty()) {
    ReportOpened(done, false);
    return;
  }
  const QString encoded_url = QString::fromLatin1(url.toEncoded());
  auto* process = new QProcess(QCoreApplication::instance());
  // Its complaints go where the desktop's go (our stderr), never into a
  // window or our own output.
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setProcessChannelMode(QProcess::ForwardedErrorChannel);

  auto reported = std::make_shared<bool>(false);
  auto report = [done = std::move(done), reported](bool opened) {
    if (*reported) return;
    *reported = true;
    ReportOpened(done, opened);
  };
  QObject::connect(process, &QProcess::errorOccurred, process,
                   [process, report](QProcess::ProcessError error) {
                     if (error != QProcess::FailedToStart) return;  // the rest end in finished()
                     report(false);
                     process->deleteLater();
                   });
  QObject::connect(process, &QProcess::finished, process,
                   [process, report](int exit_code, QProcess::ExitStatus status) {
                     report(status == QProcess::NormalExit && exit_code == 0);
                     process->deleteLater();
                   });
  QTimer::singleShot(kOpenerBusyMs, process, [report] { report(true); });
  // The URL is the one argument; no shell ever sees it.
  process->start(QStringLiteral("xdg-open"), {encoded_url});
}

}  // namespace kelvrane
