// <windows.h> before the common controls' header, which needs its types.
#include "platform/os_win32.h"

#include <commctrl.h>

#include "platform/app_object.h"

namespace kelvrane {
void InitPlatform() {
  // Version 6 controls (from the manifest) and the tooltip class.
  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
}

int AfxWinMain(int /*argc*/, char** /*argv*/) {
  InitPlatform();
  if (AfxGetApp() != nullptr && AfxGetApp()->InitInstance()) {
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
