// The windows' resources: dialog templates 102 (main window) and 100 (About
// window), and the string table.
#ifndef KELVRANE_APP_TEMPLATES_H_
#define KELVRANE_APP_TEMPLATES_H_

#include "common/cstring.h"
#include "platform/dialog_template.h"

namespace kelvrane {

const DialogTemplate& MainDialogTemplate();   // 102
const DialogTemplate& AboutDialogTemplate();  // 100

// The string resource `id`; empty when there is none.
CString LoadStringResource(int id);

// The About window's texts: the notice line, the web address (the result
// site's top page) and the e-mail address (without a scheme).
CString AboutNoticeText();
CString AboutWebAddress();
CString AboutMailAddress();

}  // namespace kelvrane

#endif  // KELVRANE_APP_TEMPLATES_H_
