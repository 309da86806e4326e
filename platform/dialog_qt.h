// CDialog: a modal dialog built from a template, with the framework's
// command routing, data exchange, window menu and owner drawing.
//
// The controls are created from the template when the object is constructed,
// so a dialog can be filled and read before it shows. DoModal calls
// OnInitDialog while the window is still hidden, then shows it and returns
// when EndDialog has been called (IDOK, IDCANCEL or what the caller passed).
//
// Keys: Esc is the cancel command. Enter clicks the focused push button,
// else the default button, else sends the OK command: a dialog without a
// default button is still ended by Enter, after validation.
//
// The window menu: Linux window managers keep their menu to themselves, so
// the dialog has its own, opened by a right click on its background, the
// Menu key or Shift+F10. It starts with the window's Close; its items are
// dispatched through OnSysCommand.
//
// Everything here runs on the UI thread.
#ifndef KELVRANE_PLATFORM_DIALOG_QT_H_
#define KELVRANE_PLATFORM_DIALOG_QT_H_

#include <QDialog>
#include <QMenu>
#include <functional>
#include <map>
#include <optional>

#include "common/cstring.h"
#include "platform/dialog_template.h"
#include "platform/dialog_units_qt.h"
#include "platform/gdi.h"
#include "platform/resources.h"
#include "platform/win_defs.h"

namespace kelvrane {

class CDataExchange;

// What a drawing of an owner-drawn control is told. The drawing context is
// borrowed for the one drawing, never kept.
struct DRAWITEMSTRUCT {
  int CtlID = 0;
  unsigned itemAction = 0;
  unsigned itemState = 0;
  CDC* hDC = nullptr;
  PixelRect rcItem;
};

class CDialog : public QDialog {
 public:
  explicit CDialog(const DialogTemplate& dialog_template, QWidget* parent = nullptr);
  ~CDialog() override;

  int DoModal();
  void EndDialog(int result);

  // Exchanges the controls' values with the fields (DoDataExchange): from
  // the controls with validation when `save_and_validate`, to them
  // otherwise. False when a value was refused; the refusal's message has
  // then been shown.
  bool UpdateData(bool save_and_validate = true);

  QWidget* GetDlgItem(int id) const;
  CString GetDlgItemText(int id) const;
  void SetDlgItemText(int id, const CString& text);

  // Moves the focus to the control `id`, selecting an edit box's text.
  void GotoDlgCtrl(int id);
  // EM_LIMITTEXT on the edit box `id`: typing and pasting can't make the
  // text longer than max_chars, but a longer text set by the program stays
  // whole (and can only be shortened by typing).
  void LimitDlgItemText(int id, int max_chars);

  // The window's icon (title bar, task bar).
  void SetIcon(HICON icon);
  // The tooltip of a control; empty: none.
  void SetDlgItemToolTip(int id, const CString& text);
  // The text colour of a static control; nullopt: the system's.
  void SetDlgItemTextColor(int id, std::optional<COLORREF> color);

  // The window menu. Items are appended after Close.
  QMenu* GetSystemMenu() { return &m_systemMenu; }
  void AppendSystemMenuSeparator();
  void AppendSystemMenuItem(unsigned id, const CString& text);
  // Opens the window menu at `global_pos` (as a right click would).
  void ShowSystemMenu(const QPoint& global_pos);

  const DialogBaseUnits& BaseUnits() const { return m_baseUnits; }

  // While blocked the dialog refuses to close and runs no command. User
  // input is kept away from it by CInputBlock, which sets this.
  void SetInputBlocked(bool blocked) { m_bInputBlocked = blocked; }
  bool IsInputBlocked() const { return m_bInputBlocked; }

  // Entry points of the framework's dispatch, public so controls and tests
  // can route through them like the window system would.
  void SendCommand(int id);
  void SendSysCommand(unsigned id, long param = 0) {
    if (!m_bInputBlocked) OnSysCommand(id, param);
  }
  void SendDrawItem(int id, const DRAWITEMSTRUCT& item) { OnDrawItem(id, item); }

 protected:
  virtual void DoDataExchange(CDataExchange* /*pDX*/) {}
  // The base moves the fields into the controls; true gives the focus to
  // the first control that takes it.
  virtual bool OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  // Button clicks; the base handles IDOK and IDCANCEL.
  virtual void OnCommand(int id);
  // The base handles SC_CLOSE (the cancel command) and ignores the rest.
  virtual void OnSysCommand(unsigned id, long param);
  virtual void OnDrawItem(int /*id*/, const DRAWITEMSTRUCT& /*item*/) {}

  // Qt's side.
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 public:
  void accept() override { SendCommand(IDOK); }
  void reject() override { SendCommand(IDCANCEL); }

 private:
  void CreateControls(const DialogTemplate& dialog_template);
  int FittedLabelWidth(const DialogTemplate& dialog_template, const ControlTemplate& label,
                       const QRect& rect, int text_width) const;

  DialogBaseUnits m_baseUnits;
  std::map<int, QWidget*> m_controls;
  QMenu m_systemMenu;
  bool m_bInputBlocked = false;
};

// Holds the program for the length of a long command that runs on the UI
// thread (a benchmark run). The windows keep painting while the command calls
// KeepPainting() from its wait loop, but every input event of the user that
// arrives meanwhile (keys, clicks, the wheel, the window menu) is discarded:
// it is neither acted on during the command nor queued for afterwards, so a
// click on a button during a run is as if it never happened. The dialog
// refuses commands and closing while it is held. Blocks do not nest.
class CInputBlock {
 public:
  explicit CInputBlock(CDialog* dialog);
  // Discards the input that is still on its way, then lets input through.
  ~CInputBlock();
  CInputBlock(const CInputBlock&) = delete;
  CInputBlock& operator=(const CInputBlock&) = delete;

  // Paints, runs timers and delivers everything that is not user input.
  static void KeepPainting();

 private:
  CDialog* m_pDialog;
  QObject* m_pFilter;
};

// Runs `task` on the UI thread once no CInputBlock holds the program: at
// once when none does, else right after the block has ended. For work that
// arrives on its own (a finished process) and wants the user's attention,
// which a held program can't give.
void RunWhenInputAllowed(std::function<void()> task);

}  // namespace kelvrane

#endif  // KELVRANE_PLATFORM_DIALOG_QT_H_
