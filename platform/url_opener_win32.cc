// The desktop's opener on Windows: the shell, with its default verb.
#include "platform/win_defs.h"

#include <objbase.h>
#include <shellapi.h>

#include "platform/url_opener.h"

namespace kelvrane {

namespace {

bool IsSchemeTheShellMayOpen(const CString& url) {
  const size_t colon = url.find(u':');
  if (colon == CString::npos) return false;
  CString scheme = url.substr(0, colon);
  for (char16_t& c : scheme) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

}  // namespace

void OpenWithDesktop(const CString& url, UrlOpenedCallback done) {
  // The shell would also run a program or open a file by its name: only
  // links of the schemes the windows make go to it.
  if (!IsSchemeTheShellMayOpen(url)) {
    ReportOpened(done, false);
    return;
  }
  // The shell may hand the link to an extension that runs through COM, which
  // must be set up on the calling thread first.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const HINSTANCE result =
      ShellExecuteW(nullptr, nullptr, reinterpret_cast<const wchar_t*>(url.c_str()), nullptr,
                    nullptr, SW_SHOWNORMAL);
  if (SUCCEEDED(com)) CoUninitialize();
  // Values above 32 mean the shell took it.
  ReportOpened(done, reinterpret_cast<INT_PTR>(result) > 32);
}

}  // namespace kelvrane
