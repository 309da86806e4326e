// <windows.h> before the common controls' header, which needs its types.
#include "platform/win_defs.h"

#include <commctrl.h>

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

void InitPlatform() {
  // Version 6 controls (from the manifest) and the tooltip class.
  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
}

int AfxWinMain(int /*argc*/, char** /*argv*/) {
  InitPlatform();
  if (g_app != nullptr && g_app->InitInstance()) {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
  }
  return 0;
}

}  // namespace kelvrane
