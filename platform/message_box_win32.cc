#include "platform/os_win32.h"

#include "platform/app_object.h"
#include "platform/message_box.h"

namespace kelvrane {

int ShowSystemMessageBox(const CString& text, unsigned type) {
  // Without an icon of its own the framework's box shows the exclamation.
  if ((type & MB_ICONMASK) == 0) type |= MB_ICONEXCLAMATION;
  const CString title = AfxGetAppTitle();
  return MessageBoxW(GetActiveWindow(), reinterpret_cast<const wchar_t*>(text.c_str()),
                     reinterpret_cast<const wchar_t*>(title.c_str()), type);
}

}  // namespace kelvrane
