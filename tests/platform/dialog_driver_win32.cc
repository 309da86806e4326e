#include "platform/dialog_win32.h"
#include "platform/dialog_window.h"
#include "tests/platform/dialog_driver.h"

namespace kelvrane {
namespace {

// What the dialog manager's modal loop does with each message.
void PumpDialogMessages(HWND dialog) {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (dialog != nullptr && IsDialogMessageW(dialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace

int RunModalWith(CDialog& dialog, std::function<void()> script) {
  // Posted before the window exists: the modal loop delivers it once the
  // dialog shows.
  PostToEventLoop([&dialog, script] {
    script();
    if (dialog.IsWindowVisible()) dialog.EndDialog(-1);
  });
  return dialog.DoModal();
}

void PressKey(CDialog& dialog, int id, Key key) {
  HWND item = Win32DlgItem(dialog, id);
  const WPARAM vk = key == Key::kEnter ? VK_RETURN : VK_ESCAPE;
  SetFocus(item);
  PostMessageW(item, WM_KEYDOWN, vk, 1);
  PostMessageW(item, WM_KEYUP, vk, 0xC0000001);
  PumpDialogMessages(Win32Hwnd(dialog));
}

void ClickCloseBox(CDialog& dialog) {
  PostMessageW(Win32Hwnd(dialog), WM_SYSCOMMAND, SC_CLOSE, 0);
  PumpDialogMessages(Win32Hwnd(dialog));
}

int FocusedControl(const CDialog& dialog) {
  HWND focused = GetFocus();
  if (focused == nullptr || GetParent(focused) != Win32Hwnd(dialog)) return 0;
  return GetDlgCtrlID(focused);
}

void RunPostedTasks() { PumpDialogMessages(nullptr); }

}  // namespace kelvrane
