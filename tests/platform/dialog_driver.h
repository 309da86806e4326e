// Driving a dialog as its user would, on whichever backend the tests are
// built for (dialog_driver_qt.cc, dialog_driver_win32.cc): the contract
// suite's only window-system seam. Every action has been handled when the
// call returns.
#ifndef KELVRANE_TESTS_PLATFORM_DIALOG_DRIVER_H_
#define KELVRANE_TESTS_PLATFORM_DIALOG_DRIVER_H_

#include <functional>

#include "platform/dialog.h"

namespace kelvrane {

// Runs `dialog` modally; `script` runs from its modal loop once it shows,
// and the dialog is ended with -1 if the script left it open.
int RunModalWith(CDialog& dialog, std::function<void()> script);

enum class Key { kEnter, kEscape };
// The key pressed and released in the control `id`.
void PressKey(CDialog& dialog, int id, Key key);
// The window's close box.
void ClickCloseBox(CDialog& dialog);
// The id of the control that has the focus; 0 for none of the dialog's.
int FocusedControl(const CDialog& dialog);
// Lets the event loop run what is posted to it.
void RunPostedTasks();

}  // namespace kelvrane

#endif  // KELVRANE_TESTS_PLATFORM_DIALOG_DRIVER_H_
