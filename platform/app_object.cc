// The application object, the same on every backend; each backend's
// app_object_*.cc starts the window system and runs it.
#include "platform/app_object.h"

namespace kelvrane {
namespace {

CWinApp* g_app = nullptr;

}  // namespace

CWinApp::CWinApp() { g_app = this; }

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

CWinApp* AfxGetApp() { return g_app; }

CString AfxGetAppTitle() { return u"Kelvrane"; }

}  // namespace kelvrane
