// AfxMessageBox: the program's modal message with an OK button.
//
// The box is shown over the active window and returns when the user has
// closed it. Tests (and anything else that must not block) replace the
// handler; the replacement gets the same arguments and its result is
// returned.
#ifndef KELVRANE_PLATFORM_MESSAGE_BOX_H_
#define KELVRANE_PLATFORM_MESSAGE_BOX_H_

#include <functional>

#include "common/cstring.h"
#include "platform/win_defs.h"

namespace kelvrane {

// Shows `text` modally with the buttons of `type` (MB_OK, or MB_YESNO with
// MB_ICONQUESTION and MB_DEFBUTTON2 for a question whose default is No) and
// returns the button that closed it (IDOK, IDYES or IDNO; closing a Yes/No
// box without a choice gives IDNO). UI thread only.
int AfxMessageBox(const CString& text, unsigned type = MB_OK);

using MessageBoxHandler = std::function<int(const CString& text, unsigned type)>;

// Installs `handler` (an empty one restores the real box) and returns the
// previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The window system's side: shows the box and returns the button's id.
int ShowSystemMessageBox(const CString& text, unsigned type);

}  // namespace kelvrane

#endif  // KELVRANE_PLATFORM_MESSAGE_BOX_H_
