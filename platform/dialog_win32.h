// Win32DialogWindow: CDialog's window over the Windows dialog manager. The
// template is built into an in-memory DLGTEMPLATE in dialog units of the
// template's font and run with DialogBoxIndirectParamW, so the system lays
// out, focuses and navigates the controls itself; the window menu is the
// system's own. What the program sets before the window exists is kept and
// applied when it does.
//
// For the Win32 side of the program and the tests that drive a dialog with
// messages: the window and its controls as handles.
#ifndef KELVRANE_PLATFORM_DIALOG_WIN32_H_
#define KELVRANE_PLATFORM_DIALOG_WIN32_H_

#include "platform/os_win32.h"

#include <cstdint>
#include <map>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_window.h"

namespace kelvrane {

// The template as the dialog manager reads it: a DLGTEMPLATE with the
// DS_SETFONT font, then one DLGITEMTEMPLATE per control, each on a DWORD
// boundary. The words are in the machine's (little-endian) order.
std::vector<uint16_t> BuildDialogTemplate(const DialogTemplate& dialog_template);

class Win32DialogWindow final : public DialogWindow {
 public:
  Win32DialogWindow(CDialog& owner, const DialogTemplate& dialog_template, CDialog* parent);
  Win32DialogWindow(const Win32DialogWindow&) = delete;
  Win32DialogWindow& operator=(const Win32DialogWindow&) = delete;

  // Null before DoModal has made the window and after it ended.
  HWND Hwnd() const { return m_hWnd; }
  HWND Item(int id) const { return m_hWnd ? ::GetDlgItem(m_hWnd, id) : nullptr; }
  const DialogTemplate& Template() const { return m_template; }

  // DialogWindow.
  int RunModal() override;
  void EndModal(int result) override;
  bool IsVisible() const override { return m_hWnd != nullptr && ::IsWindowVisible(m_hWnd); }
  CString ItemText(int id) const override;
  void SetItemText(int id, const CString& text) override;
  void FocusItem(int id) override;
  void LimitItemText(int id, int max_chars) override;
  void SetIcon(HICON icon) override;
  void SetItemToolTip(int id, const CString& text) override;
  void SetItemTextColor(int id, std::optional<COLORREF> color) override;
  void AppendSystemMenuItem(unsigned id, const CString& text) override;
  void DefaultSysCommand(unsigned /*id*/, long /*param*/) override { m_bSystemDefault = true; }

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  INT_PTR HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  INT_PTR InitWindow();
  void PaintIconic();

  CDialog& m_owner;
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
  bool m_bSystemDefault = false;  // the dialog left the system command to the system
  RECT m_dpiRect{};               // where the system proposed the window at a new resolution
};

// The dialog's window and its control `id` (null while it has none).
Win32DialogWindow& Win32Window(const CDialog& dialog);
HWND Win32Hwnd(const CDialog& dialog);
HWND Win32DlgItem(const CDialog& dialog, int id);

}  // namespace kelvrane

#endif  // KELVRANE_PLATFORM_DIALOG_WIN32_H_
