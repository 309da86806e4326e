// DialogWindow: what CDialog needs of a window system, and what each backend
// (dialog_qt.cc, dialog_win32.cc) provides. CDialog owns one; the window
// reports the user's actions back through the dialog's Send* entry points,
// which apply the dialog's rules (a blocked dialog runs nothing).
//
// The program's windows never see this header; the backends and their tests
// do. Everything here runs on the UI thread.
#ifndef KELVRANE_PLATFORM_DIALOG_WINDOW_H_
#define KELVRANE_PLATFORM_DIALOG_WINDOW_H_

#include <functional>
#include <memory>
#include <optional>

#include "common/cstring.h"
#include "platform/dialog.h"

namespace kelvrane {

class DialogWindow {
 public:
  virtual ~DialogWindow() = default;

  // Shows the window modally, calls InitDialog(owner) while it is still
  // hidden and returns EndModal's result.
  virtual int RunModal() = 0;
  virtual void EndModal(int result) = 0;
  virtual bool IsVisible() const = 0;

  // A control's text; the template's (or the last one set) before the
  // controls exist.
  virtual CString ItemText(int id) const = 0;
  virtual void SetItemText(int id, const CString& text) = 0;
  virtual void FocusItem(int id) = 0;
  virtual void LimitItemText(int id, int max_chars) = 0;
  virtual void SetIcon(HICON icon) = 0;
  virtual void SetItemToolTip(int id, const CString& text) = 0;
  virtual void SetItemTextColor(int id, std::optional<COLORREF> color) = 0;
  // Appends an item to the window menu; id 0 is a separator.
  virtual void AppendSystemMenuItem(unsigned id, const CString& text) = 0;
  // What the window system does with a system command the dialog leaves
  // to it.
  virtual void DefaultSysCommand(unsigned id, long param) = 0;

 protected:
  // The dialog's OnInitDialog, for RunModal.
  static bool InitDialog(CDialog& dialog) { return dialog.OnInitDialog(); }
};

// The backend's window for `dialog` (which it reports to), its controls
// made from `dialog_template` (which must outlive it), over `parent`'s window
// when there is one.
std::unique_ptr<DialogWindow> CreateDialogWindow(CDialog& dialog,
                                                 const DialogTemplate& dialog_template,
                                                 CDialog* parent);

// The backend's side of CInputBlock, for the whole program: whether the
// user's input is dropped as it arrives; dropping the input already queued;
// delivering everything but input; running a task from the event loop.
void SetUserInputDropped(bool dropped);
void DropQueuedUserInput();
void ProcessEventsExceptInput();
void PostToEventLoop(std::function<void()> task);

}  // namespace kelvrane

#endif  // KELVRANE_PLATFORM_DIALOG_WINDOW_H_
