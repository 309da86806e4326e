#include <windows.h>
#include <shellapi.h>

#include <string>

#include "common/utf.h"
#include "publish/url_opener.h"

namespace kelvrane {

OpenUrlResult OpenUrlInBrowser(const std::string& encoded_url, const char* opener) {
  (void)opener;  // the shell chooses the program
  if (!IsOpenableUrl(encoded_url)) return OpenUrlResult::kRefused;
  const CString wide = FromUtf8(encoded_url);
  // The default verb with no owner window, shown normally, as the desktop
  // program does. Values above 32 mean success.
  const HINSTANCE result = ShellExecuteW(nullptr, nullptr, reinterpret_cast<const wchar_t*>(wide.c_str()),
                                         nullptr, nullptr, SW_SHOWNORMAL);
  const auto code = reinterpret_cast<INT_PTR>(result);
  if (code > 32) return OpenUrlResult::kOpened;
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == SE_ERR_NOASSOC) {
    return OpenUrlResult::kNotStarted;
  }
  return OpenUrlResult::kOpenerFailed;
}

}  // namespace kelvrane
