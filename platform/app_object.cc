#include "platform/app_object.h"

#include <QApplication>

#include "platform/fonts.h"

namespace kelvrane {
namespace {

CWinApp* g_app = nullptr;

}  // namespace

CWinApp::CWinApp() { g_app = this; }

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

CWinApp* AfxGetApp() { return g_app; }

QString AfxGetAppTitle() { return QStringLiteral("Kelvrane"); }

void InitPlatform() {
  QApplication::setApplicationName(QStringLiteral("kelvrane"));
  InstallFontSubstitutions();
}

int AfxWinMain(int argc, char** argv) {
  QApplication application(argc, argv);
  InitPlatform();
  if (g_app != nullptr && g_app->InitInstance()) return QApplication::exec();
  return 0;
}

}  // namespace kelvrane
