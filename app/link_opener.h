// Handing a link to the desktop from the windows: the send and view buttons
// and the About window's links.
#ifndef KELVRANE_APP_LINK_OPENER_H_
#define KELVRANE_APP_LINK_OPENER_H_

#include "common/cstring.h"

namespace kelvrane {

inline constexpr char16_t kMsgLinkNotOpened[] =
    u"ブラウザで開けませんでした。次のアドレスをコピーして、ブラウザで開いてください。";

// Opens `url` (encoded for the hand-over first) in the user's default
// program. When the desktop can't, a message shows the encoded URL, which
// the user can select and copy.
void OpenLinkOrShowIt(const CString& url);

}  // namespace kelvrane

#endif  // KELVRANE_APP_LINK_OPENER_H_
