// kelvrane-screenshots DIR: shows the main window on this machine, runs one
// benchmark, and saves the main window and the About window as
// DIR/main-window.png and DIR/about-window.png. The profile is kept in a
// temporary directory, so the user's handle name is neither shown nor
// touched.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "app/about_dlg.h"
#include "app/kelvrane_dlg.h"
#include "platform/app_object.h"

namespace kelvrane {
namespace {

// Calls `then` once a modal window other than `below` is open.
void WhenModalOpens(QWidget* below, std::function<void(QWidget*)> then) {
  auto* timer = new QTimer();
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, below, then] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == below) return;
    timer->stop();
    timer->deleteLater();
    then(modal);
  });
  timer->start();
}

bool Save(QWidget* window, const QString& path) {
  const bool saved = window->grab().save(path);
  std::fprintf(stderr, "%s %s (%dx%d)\n", saved ? "saved" : "could not save", qPrintable(path), window->width(),
               window->height());
  return saved;
}

int Run(int argc, char** argv) {
  QApplication application(argc, argv);
  InitPlatform();
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  bool ok = true;
  CKelvraneDlg dialog;
  QTimer::singleShot(0, &dialog, [&] {
    dialog.OnBenchmarkStart();
    ok &= Save(&dialog, out + QStringLiteral("/main-window.png"));
    WhenModalOpens(&dialog, [&](QWidget* about) {
      // Let the owner-drawn links paint before grabbing.
      QTimer::singleShot(100, about, [&, about] {
        ok &= Save(about, out + QStringLiteral("/about-window.png"));
        static_cast<CDialog*>(about)->EndDialog(IDOK);
        dialog.EndDialog(IDCANCEL);
      });
    });
    dialog.OnShowAbout();
  });
  dialog.DoModal();
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace kelvrane

int main(int argc, char** argv) {
  QTemporaryDir profile_dir;
  qputenv("XDG_CONFIG_HOME", profile_dir.path().toLocal8Bit());
  return kelvrane::Run(argc, argv);
}
