// CDialog, CInputBlock and RunWhenInputAllowed: a modal dialog built from a
// template, with the framework's command routing, data exchange, window menu
// and owner drawing, over the window system the program is built for.
//
// The dialog's logic (data exchange, routing, OK and Cancel, the input
// block) is written once here and in dialog.cc; the window itself is a
// DialogWindow (dialog_window.h) that each window system provides, Qt in
// dialog_qt.cc and the Windows dialog manager in dialog_win32.cc. This header
// includes neither: the windows of app/ compile against it alone.
//
// A dialog can be filled and read before it shows: texts set early are kept
// until the controls exist. DoModal calls OnInitDialog while the window is
// still hidden, then shows it and returns when EndDialog has been called
// (IDOK, IDCANCEL or what the caller passed).
//
// Keys: Esc is the cancel command. Enter clicks the focused push button,
// else the default button, else sends the OK command: a dialog without a
// default button is still ended by Enter, after validation.
//
// The window menu starts with the window's Close (the cancel command);
// items appended to it are dispatched through OnSysCommand. On Linux, whose
// window managers keep their menu to themselves, the dialog has its own,
// opened by a right click on its background, the Menu key or Shift+F10.
//
// Everything here runs on the UI thread.
#ifndef KELVRANE_PLATFORM_DIALOG_H_
#define KELVRANE_PLATFORM_DIALOG_H_

#include <functional>
#include <memory>
#include <optional>

#include "common/cstring.h"
#include "platform/dialog_template.h"
#include "platform/gdi.h"
#include "platform/resources.h"
#include "platform/win_defs.h"

namespace kelvrane {

class CDataExchange;
class DialogWindow;

// What a drawing of an owner-drawn control is told. The drawing context is
// borrowed for the one drawing, never kept.
struct DRAWITEMSTRUCT {
  int CtlID = 0;
  unsigned itemAction = 0;
  unsigned itemState = 0;
  CDC* hDC = nullptr;
  PixelRect rcItem;
};

class CDialog {
 public:
  // `parent` only places the window over it; a dialog is modal for the
  // whole program either way.
  explicit CDialog(const DialogTemplate& dialog_template, CDialog* parent = nullptr);
  virtual ~CDialog();
  CDialog(const CDialog&) = delete;
  CDialog& operator=(const CDialog&) = delete;

  int DoModal();
  void EndDialog(int result);
  // Whether the window is on the screen (between DoModal's showing it and
  // EndDialog).
  bool IsWindowVisible() const;

  // Exchanges the controls' values with the fields (DoDataExchange): from
  // the controls with validation when `save_and_validate`, to them
  // otherwise. False when a value was refused; the refusal's message has
  // then been shown.
  bool UpdateData(bool save_and_validate = true);

  CString GetDlgItemText(int id) const;
  void SetDlgItemText(int id, const CString& text);

  // Moves the focus to the control `id`, selecting an edit box's text.
  void GotoDlgCtrl(int id);
  // EM_LIMITTEXT on the edit box `id`: typing and pasting can't make the
  // text longer than max_chars, but a longer text set by the program stays
  // whole (and can only be shortened by typing).
  void LimitDlgItemText(int id, int max_chars);

  // The window's icon (title bar, task bar, the minimised window).
  void SetIcon(HICON icon);
  // The tooltip of a control; empty: none. Screen readers get it too.
  void SetDlgItemToolTip(int id, const CString& text);
  // The text colour of a static control; nullopt: the system's.
  void SetDlgItemTextColor(int id, std::optional<COLORREF> color);

  // The window menu. Items are appended after the window's own.
  void AppendSystemMenuSeparator();
  void AppendSystemMenuItem(unsigned id, const CString& text);

  // While blocked the dialog refuses to close and runs no command, and its
  // window menu does not open. CInputBlock sets this.
  void SetInputBlocked(bool blocked) { m_bInputBlocked = blocked; }
  bool IsInputBlocked() const { return m_bInputBlocked; }

  // Entry points of the framework's dispatch, public so the window, its
  // controls and tests route through them like the window system would.
  // Commands and system commands are dropped while input is blocked.
  void SendCommand(int id);
  void SendSysCommand(unsigned id, long param = 0);
  void SendDrawItem(int id, const DRAWITEMSTRUCT& item) { OnDrawItem(id, item); }

  // The window system's side of this dialog, for the backend's own code and
  // tests (dialog_qt.h, dialog_win32.h).
  DialogWindow& Window() const { return *m_pWindow; }

 protected:
  virtual void DoDataExchange(CDataExchange* /*pDX*/) {}
  // The base moves the fields into the controls; true gives the focus to
  // the first control that takes it.
  virtual bool OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  // Button clicks; the base handles IDOK and IDCANCEL.
  virtual void OnCommand(int id);
  // The base handles SC_CLOSE (the cancel command) and leaves the rest
  // (moving, minimising) to the window system.
  virtual void OnSysCommand(unsigned id, long param);
  virtual void OnDrawItem(int /*id*/, const DRAWITEMSTRUCT& /*item*/) {}

 private:
  friend class DialogWindow;  // calls OnInitDialog when the window is made

  std::unique_ptr<DialogWindow> m_pWindow;
  bool m_bInputBlocked = false;
};

// Holds the program for the length of a long command that runs on the UI
// thread (a benchmark run). The windows keep painting while the command calls
// KeepPainting() from its wait loop, but every input event of the user that
// arrives meanwhile (keys, clicks, the wheel, the window menu) is discarded:
// it is neither acted on during the command nor queued for afterwards, so a
// click on a button during a run is as if it never happened. The dialog
// refuses commands and closing while it is held.
//
// Blocks nest: the program is held until the outermost block ends, and each
// block gives its dialog back the state it found.
class CInputBlock {
 public:
  explicit CInputBlock(CDialog* dialog);
  // Discards the input that is still on its way; the outermost block then
  // lets input through and hands the waiting tasks to the event loop.
  ~CInputBlock();
  CInputBlock(const CInputBlock&) = delete;
  CInputBlock& operator=(const CInputBlock&) = delete;

  // Paints, runs timers and delivers everything that is not user input.
  static void KeepPainting();

 private:
  CDialog* m_pDialog;
  bool m_bDialogWasBlocked;
};

// Runs `task` on the UI thread once no CInputBlock holds the program: at
// once when none does, else from the event loop after the outermost block
// has ended, in the order the tasks came, so that the command that held the
// program has finished before a task opens a window of its own. For work
// that arrives on its own (a finished process) and wants the user's
// attention, which a held program can't give.
void RunWhenInputAllowed(std::function<void()> task);

}  // namespace kelvrane

#endif  // KELVRANE_PLATFORM_DIALOG_H_
