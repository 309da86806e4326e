#include "app/link_opener.h"

#include "common/utf.h"
#include "platform/message_box.h"
#include "platform/url_opener.h"
#include "publish/result_url.h"

namespace kelvrane {

void OpenLinkOrShowIt(const CString& url) {
  const CString encoded = WidenLatin1(EncodeUrlForHandOver(url));
  // The window may be gone by the time the desktop answers; the message
  // needs nothing of it.
  OpenUrl(encoded, [encoded](bool opened) {
    if (!opened) AfxMessageBox(CString(kMsgLinkNotOpened) + u"\n\n" + encoded);
  });
}

}  // namespace kelvrane
