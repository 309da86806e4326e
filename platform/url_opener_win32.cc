// The desktop's opener on Windows: the shell's default verb, through the one
// hand-over the command line uses too (publish/url_opener.h), which refuses
// everything but web and mail links before the shell sees them.
#include "common/utf.h"
#include "platform/url_opener.h"
#include "publish/url_opener.h"

namespace kelvrane {

void OpenWithDesktop(const CString& url, UrlOpenedCallback done) {
  ReportOpened(done, OpenUrlInBrowser(ToUtf8(url)) == OpenUrlResult::kOpened);
}

}  // namespace kelvrane
