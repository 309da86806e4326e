#include <utility>

#include "platform/dialog_win32.h"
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
  // A timer's message comes only while the queue is otherwise empty, when
  // the dialog manager has shown the window; until then it waits.
  static std::function<void()>* pending = nullptr;
  static CDialog* shown = nullptr;
  shown = &dialog;
  std::function<void()> run = [&dialog, script] {
    script();
    if (dialog.IsWindowVisible()) dialog.EndDialog(-1);
  };
  pending = &run;
  const UINT_PTR timer = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) {
    if (pending == nullptr || !shown->IsWindowVisible()) return;
    std::function<void()>* script_now = std::exchange(pending, nullptr);
    (*script_now)();
  });
  const int result = dialog.DoModal();
  KillTimer(nullptr, timer);
  pending = nullptr;
  return result;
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
