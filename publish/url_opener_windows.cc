#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <string>

#include "common/utf.h"
#include "publish/url_opener.h"

namespace kelvrane {
namespace {

// The shell may hand the link to an extension that runs through COM, which
// must be set up on the calling thread first.
class ComForTheShell {
 public:
  ComForTheShell()
      : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComForTheShell() {
    if (SUCCEEDED(m_result)) CoUninitialize();
  }
  ComForTheShell(const ComForTheShell&) = delete;
  ComForTheShell& operator=(const ComForTheShell&) = delete;

 private:
  HRESULT m_result;
};

}  // namespace

OpenUrlResult OpenUrlInBrowser(const std::string& encoded_url, const char* opener) {
  (void)opener;  // the shell chooses the program
  if (!IsOpenableUrl(encoded_url)) return OpenUrlResult::kRefused;
  const CString wide = FromUtf8(encoded_url);
  const ComForTheShell com;
  // The default verb with no owner window, shown normally, as the desktop
  // program does. The program may end right after: the shell is told to
  // finish handing over before it returns. Values above 32 mean success.
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpFile = reinterpret_cast<const wchar_t*>(wide.c_str());
  info.nShow = SW_SHOWNORMAL;
  ShellExecuteExW(&info);
  const auto code = reinterpret_cast<INT_PTR>(info.hInstApp);
  if (code > 32) return OpenUrlResult::kOpened;
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == SE_ERR_NOASSOC) {
    return OpenUrlResult::kNotStarted;
  }
  return OpenUrlResult::kOpenerFailed;
}

}  // namespace kelvrane
