// CDialog over the Windows dialog manager: the template is built into an
// in-memory DLGTEMPLATE in dialog units of the template's font and run with
// DialogBoxIndirectParamW, so the system lays out, focuses and navigates the
// controls itself. The members the windows use are those of the Qt backend
// (dialog_qt.h); the window menu is the system's own.
//
// Everything here runs on the UI thread.
#ifndef KELVRANE_PLATFORM_DIALOG_WIN32_H_
#define KELVRANE_PLATFORM_DIALOG_WIN32_H_

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "common/cstring.h"
#include "platform/dialog_template.h"
#include "platform/dialog_units.h"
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

// The template as the dialog manager reads it: a DLGTEMPLATE with the
// DS_SETFONT font, then one DLGITEMTEMPLATE per control, each on a DWORD
// boundary. The words are in the machine's (little-endian) order.
std::vector<uint16_t> BuildDialogTemplate(const DialogTemplate& dialog_template);

class CDialog {
 public:
  explicit CDialog(const DialogTemplate& dialog_template, CDialog* parent = nullptr);
  virtual ~CDialog();
  CDialog(const CDialog&) = delete;
  CDialog& operator=(const CDialog&) = delete;

  int DoModal();
  void EndDialog(int result);

  bool UpdateData(bool save_and_validate = true);

  // The control's window; null before DoModal has created the dialog.
  HWND GetDlgItem(int id) const;
  CString GetDlgItemText(int id) const;
  void SetDlgItemText(int id, const CString& text);
  void GotoDlgCtrl(int id);
  void LimitDlgItemText(int id, int max_chars);

  void SetIcon(HICON icon);
  void SetDlgItemToolTip(int id, const CString& text);
  void SetDlgItemTextColor(int id, std::optional<COLORREF> color);

  // The system's window menu; items are appended after its own.
  void AppendSystemMenuSeparator();
  void AppendSystemMenuItem(unsigned id, const CString& text);

  HWND GetSafeHwnd() const { return m_hWnd; }
  const DialogTemplate& Template() const { return m_template; }

  void SetInputBlocked(bool blocked) { m_bInputBlocked = blocked; }
  bool IsInputBlocked() const { return m_bInputBlocked; }

  void SendCommand(int id);
  void SendSysCommand(unsigned id, long param = 0) {
    if (!m_bInputBlocked) OnSysCommand(id, param);
  }
  void SendDrawItem(int id, const DRAWITEMSTRUCT& item) { OnDrawItem(id, item); }

 protected:
  virtual void DoDataExchange(CDataExchange* /*pDX*/) {}
  virtual bool OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  virtual void OnCommand(int id);
  virtual void OnSysCommand(unsigned id, long param);
  virtual void OnDrawItem(int /*id*/, const DRAWITEMSTRUCT& /*item*/) {}

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  INT_PTR HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void PaintIconic();

  const DialogTemplate& m_template;
  CDialog* m_pParent;
  HWND m_hWnd = nullptr;
  HWND m_hToolTip = nullptr;
  HICON m_hIcon = nullptr;
  // What the program set before the window exists, applied when it does.
  std::map<int, CString> m_pendingTexts;
  std::map<int, int> m_textLimits;
  std::map<int, CString> m_toolTips;
  std::map<int, COLORREF> m_textColors;
  std::vector<std::pair<unsigned, CString>> m_systemMenuItems;  // id 0: separator
  bool m_bInputBlocked = false;
  bool m_bSystemDefault = false;  // OnSysCommand left the command to the system
  RECT m_dpiRect{};               // where the system proposed the window at a new resolution
};

// Holds the program for the length of a long command on the UI thread: the
// windows keep painting while the command calls KeepPainting(), and the
// user's input that arrives meanwhile is discarded.
class CInputBlock {
 public:
  explicit CInputBlock(CDialog* dialog);
  ~CInputBlock();
  CInputBlock(const CInputBlock&) = delete;
  CInputBlock& operator=(const CInputBlock&) = delete;

  static void KeepPainting();

 private:
  CDialog* m_pDialog;
};

void RunWhenInputAllowed(std::function<void()> task);

}  // namespace kelvrane

#endif  // KELVRANE_PLATFORM_DIALOG_WIN32_H_
