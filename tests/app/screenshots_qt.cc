// kelvrane-screenshots DIR: shows the main window on this machine and saves
// into DIR:
//   main-window-running.png    the main window during a run,
//   main-window.png            the main window after that run,
//   main-window-disturbed.png  after a run that busy threads of this tool
//                              disturb, with the score field's tooltip,
//   about-window.png           the About window.
// The profile is kept in a temporary directory, so the user's handle name is
// neither shown nor touched. The tooltip is a window of its own, so the last
// picture is taken from the screen: run it under xvfb-run (no window manager,
// no frames).
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "app/about_dlg.h"
#include "app/kelvrane_dlg.h"
#include "app/resource.h"
#include "platform/app_object.h"
#include "platform/dialog_qt.h"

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

bool Report(bool saved, const QString& path, const QSize& size) {
  std::fprintf(stderr, "%s %s (%dx%d)\n", saved ? "saved" : "could not save", qPrintable(path),
               size.width(), size.height());
  return saved;
}

bool Save(QWidget* window, const QString& path) {
  return Report(window->grab().save(path), path, window->size());
}

// The screen around `window` and the tooltip below it.
bool SaveWithToolTip(QWidget* window, QWidget* tip_owner, const QString& path) {
  QRect area = window->frameGeometry();
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->isVisible() && top->inherits("QTipLabel")) area |= top->frameGeometry();
  }
  area.adjust(-4, -4, 4, 4);
  const QPixmap picture =
      tip_owner->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  return Report(picture.save(path), path, picture.size());
}

// Busy threads that take processor time from the run's workers, two for each
// processor, for as long as the object lives.
class ProcessorLoad {
 public:
  ProcessorLoad() {
    const unsigned count = 2 * std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < count; ++i) {
      m_threads.emplace_back([this] {
        volatile unsigned long spin = 0;
        while (!m_stop.load(std::memory_order_relaxed)) spin = spin + 1;
      });
    }
  }
  ~ProcessorLoad() {
    m_stop.store(true);
    for (std::thread& thread : m_threads) thread.join();
  }

 private:
  std::atomic<bool> m_stop{false};
  std::vector<std::thread> m_threads;
};

int Run(int argc, char** argv) {
  QApplication application(argc, argv);
  InitPlatform();
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  bool ok = true;
  CKelvraneDlg dialog;
  QTimer::singleShot(0, QtWindow(dialog), [&] {
    // Halfway through the run, while it holds the window.
    QTimer::singleShot(1500, QtWindow(dialog), [&] {
      ok &= Save(QtWindow(dialog), out + QStringLiteral("/main-window-running.png"));
    });
    dialog.OnBenchmarkStart();
    // The plain picture wants an undisturbed run; a busy machine gets a few
    // more tries.
    for (int retry = 0; retry < 4 && dialog.m_run.LastReport().disturbed; ++retry) {
      std::fprintf(stderr, "run disturbed by another program; again\n");
      dialog.OnBenchmarkStart();
    }
    ok &= Save(QtWindow(dialog), out + QStringLiteral("/main-window.png"));

    {
      ProcessorLoad load;
      dialog.OnBenchmarkStart();
    }
    QWidget* score = QtDlgItem(dialog, IDC_SCORE);
    QToolTip::showText(score->mapToGlobal(QPoint(score->width() / 2, score->height())),
                       score->toolTip(), score);
    QTimer::singleShot(300, QtWindow(dialog), [&, score] {
      ok &= SaveWithToolTip(QtWindow(dialog), score,
                            out + QStringLiteral("/main-window-disturbed.png"));
      QToolTip::hideText();
      WhenModalOpens(QtWindow(dialog), [&](QWidget* about) {
        // Let the owner-drawn links paint before grabbing.
        QTimer::singleShot(100, about, [&, about] {
          ok &= Save(about, out + QStringLiteral("/about-window.png"));
          DialogOfWidget(about)->EndDialog(IDOK);
          dialog.EndDialog(IDCANCEL);
        });
      });
      dialog.OnShowAbout();
    });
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
