#include "platform/app_object.h"

#include <QApplication>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

#include "platform/fonts_qt.h"

namespace kelvrane {
namespace {

// While the QApplication is being made: Qt's own messages are held back, and
// its fatal one (no platform could be started: no display) becomes our line.
QString g_program;
QStringList g_heldMessages;

// The line for the program `program` (its file name), from the
// environment's QT_QPA_PLATFORM and DISPLAY.
QString NoDisplayMessage(const QString& program) {
  const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
  const QString display = qEnvironmentVariable("DISPLAY");
  QString missing;
  if (!platform.isEmpty() && !platform.startsWith(QStringLiteral("xcb"))) {
    missing =
        QStringLiteral("the window system QT_QPA_PLATFORM=%1 could not be started").arg(platform);
  } else if (display.isEmpty()) {
    missing = QStringLiteral("no display to show the window on (DISPLAY is not set)");
  } else {
    missing = QStringLiteral("cannot connect to the display %1").arg(display);
  }
  return QStringLiteral(
             "%1: %2; run kelvrane-cli for the benchmark without a window, or start it as xvfb-run "
             "%1")
      .arg(program, missing);
}

void StartupMessageHandler(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", qPrintable(NoDisplayMessage(g_program)));
    std::fflush(stderr);
    std::_Exit(1);  // the half-made QApplication must not be torn down
  }
  g_heldMessages << qFormatLogMessage(type, context, message);
}

}  // namespace

void InitPlatform() {
  QApplication::setApplicationName(QStringLiteral("kelvrane"));
  InstallFontSubstitutions();
}

int AfxWinMain(int argc, char** argv) {
  g_program =
      argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() : QStringLiteral("kelvrane");
  const QtMessageHandler previous = qInstallMessageHandler(StartupMessageHandler);
  QApplication application(argc, argv);
  qInstallMessageHandler(previous);
  for (const QString& message : g_heldMessages) std::fprintf(stderr, "%s\n", qPrintable(message));
  g_heldMessages.clear();
  InitPlatform();
  if (AfxGetApp() != nullptr && AfxGetApp()->InitInstance()) return QApplication::exec();
  return 0;
}

}  // namespace kelvrane
