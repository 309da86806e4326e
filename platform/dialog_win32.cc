// <windows.h> before the common controls' header, which needs its types.
#include "platform/os_win32.h"

#include <commctrl.h>

#include <memory>
#include <utility>

#include "platform/dialog_layout_win32.h"
#include "platform/dialog_win32.h"
#include "platform/gdi_win32.h"

namespace kelvrane {
namespace {

// The cast relies on wchar_t being 16 bits wide on Windows, like CString's char16_t. The pointer
// is good only while `text` lives unchanged.
const wchar_t* Wide(const CString& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

CString WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, buffer.data(), length + 1);
  return CString(reinterpret_cast<const char16_t*>(buffer.data()),
                 static_cast<size_t>(copied > 0 ? copied : 0));
}

bool IsUserInput(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK) ||
         message == WM_NCMOUSEHOVER || message == WM_NCMOUSELEAVE;
}

// Sent to itself after the system moved the window to another resolution.
constexpr UINT kRefitMessage = WM_APP + 0x4B;
#ifndef WM_DPICHANGED
// Headers set for an older Windows target leave this message undefined.
constexpr UINT WM_DPICHANGED = 0x02E0;
#endif

// A window of its own for the tasks posted to the event loop: a thread
// message would be lost in a modal loop, a window's message never is.
constexpr UINT kRunTaskMessage = WM_APP + 0x4C;

LRESULT CALLBACK TaskWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != kRunTaskMessage) return DefWindowProcW(hwnd, message, wparam, lparam);
  std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lparam));
  (*task)();
  return 0;
}

HWND TaskWindow() {
  static HWND window = [] {
    WNDCLASSW window_class = {};
    window_class.lpfnWndProc = &TaskWindowProc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"KelvraneTasks";
    RegisterClassW(&window_class);
    return CreateWindowExW(0, L"KelvraneTasks", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  }();
  return window;
}

}  // namespace

Win32DialogWindow::Win32DialogWindow(CDialog& owner, const DialogTemplate& dialog_template,
                                     CDialog* parent)
    : m_owner(owner), m_template(dialog_template), m_pParent(parent) {}

int Win32DialogWindow::RunModal() {
  DialogTemplate shown = m_template;
  shown.font_face = InstalledDialogFace(m_template.font_face);
  const std::vector<uint16_t> words = BuildDialogTemplate(shown);
  HWND owner = m_pParent ? Win32Hwnd(*m_pParent) : nullptr;
  const INT_PTR result = DialogBoxIndirectParamW(
      GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(words.data()), owner,
      &Win32DialogWindow::DialogProc, reinterpret_cast<LPARAM>(this));
  m_hWnd = nullptr;
  m_hToolTip = nullptr;
  return static_cast<int>(result);
}

void Win32DialogWindow::EndModal(int result) {
  if (m_hWnd) ::EndDialog(m_hWnd, result);
}

CString Win32DialogWindow::ItemText(int id) const {
  if (HWND item = Item(id)) return WindowText(item);
  if (auto it = m_pendingTexts.find(id); it != m_pendingTexts.end()) return it->second;
  for (const ControlTemplate& control : m_template.controls) {
    if (control.id == id) return control.text ? CString(control.text) : CString();
  }
  return CString();
}

void Win32DialogWindow::SetItemText(int id, const CString& text) {
  if (HWND item = Item(id)) {
    // An edit box told its own text again keeps its caret and selection.
    if (WindowText(item) != text) SetWindowTextW(item, Wide(text));
    FitStaticToText(m_hWnd, item);
  } else {
    m_pendingTexts[id] = text;
  }
}

void Win32DialogWindow::FocusItem(int id) {
  if (HWND item = Item(id))
    SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item), TRUE);
}

void Win32DialogWindow::LimitItemText(int id, int max_chars) {
  m_textLimits[id] = max_chars;
  if (HWND item = Item(id)) SendMessageW(item, EM_SETLIMITTEXT, static_cast<WPARAM>(max_chars), 0);
}

void Win32DialogWindow::SetIcon(HICON icon) {
  m_hIcon = icon;
  if (m_hWnd) {
    SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  }
}

void Win32DialogWindow::SetItemToolTip(int id, const CString& text) {
  m_toolTips[id] = text;
  HWND item = Item(id);
  if (item == nullptr) return;
  if (m_hToolTip == nullptr) {
    m_hToolTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                 WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    if (m_hToolTip == nullptr) return;
    // Several lines (the workers' shares) need a width to break at.
    SendMessageW(m_hToolTip, TTM_SETMAXTIPWIDTH, 0, 600);
  }
  TTTOOLINFOW tool = {};
  tool.cbSize = sizeof(tool);
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = m_hWnd;
  tool.uId = reinterpret_cast<UINT_PTR>(item);
  SendMessageW(m_hToolTip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  if (text.empty()) return;
  // A static control lets the mouse through to the window below unless it
  // notifies; the tool then never sees the mouse arrive.
  if (IsStaticControl(item))
    SetWindowLongPtrW(item, GWL_STYLE, GetWindowLongPtrW(item, GWL_STYLE) | SS_NOTIFY);
  CString copy = text;  // the control copies the text; the call wants it writable
  tool.lpszText = reinterpret_cast<wchar_t*>(copy.data());
  SendMessageW(m_hToolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void Win32DialogWindow::SetItemTextColor(int id, std::optional<COLORREF> color) {
  if (color) {
    m_textColors[id] = *color;
  } else {
    m_textColors.erase(id);
  }
  if (HWND item = Item(id)) InvalidateRect(item, nullptr, TRUE);
}

void Win32DialogWindow::AppendSystemMenuItem(unsigned id, const CString& text) {
  m_systemMenuItems.emplace_back(id, text);
  if (HMENU menu = m_hWnd ? GetSystemMenu(m_hWnd, FALSE) : nullptr)
    AppendMenuW(menu, id == 0 ? MF_SEPARATOR : MF_STRING, id, id == 0 ? nullptr : Wide(text));
}

void Win32DialogWindow::PaintIconic() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(m_hWnd, &paint);
  SendMessageW(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  const int cx = GetSystemMetrics(SM_CXICON);
  const int cy = GetSystemMetrics(SM_CYICON);
  RECT client;
  GetClientRect(m_hWnd, &client);
  const int x = (client.right - client.left - cx + 1) / 2;
  const int y = (client.bottom - client.top - cy + 1) / 2;
  if (m_hIcon) DrawIcon(dc, x, y, m_hIcon);
  EndPaint(m_hWnd, &paint);
}

INT_PTR CALLBACK Win32DialogWindow::DialogProc(HWND hwnd, UINT message, WPARAM wparam,
                                               LPARAM lparam) {
  Win32DialogWindow* window = nullptr;
  if (message == WM_INITDIALOG) {
    window = reinterpret_cast<Win32DialogWindow*>(lparam);
    window->m_hWnd = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, lparam);
  } else {
    window = reinterpret_cast<Win32DialogWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  return window ? window->HandleMessage(message, wparam, lparam) : FALSE;
}

INT_PTR Win32DialogWindow::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      // The main window (no owner) gets a taskbar button.
      if (m_pParent == nullptr) {
        SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE,
                          GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) | WS_EX_APPWINDOW);
      }
      for (const auto& [id, text] : std::exchange(m_pendingTexts, {})) SetItemText(id, text);
      for (const auto& [id, limit] : m_textLimits) LimitItemText(id, limit);
      HMENU menu = GetSystemMenu(m_hWnd, FALSE);
      for (const auto& [id, text] : m_systemMenuItems) {
        if (menu)
          AppendMenuW(menu, id == 0 ? MF_SEPARATOR : MF_STRING, id, id == 0 ? nullptr : Wide(text));
      }
      for (const auto& [id, text] : std::map<int, CString>(m_toolTips)) SetItemToolTip(id, text);
      if (m_hIcon) SetIcon(m_hIcon);
      FitStaticTexts(m_hWnd);
      CentreDialog(m_hWnd, m_pParent ? Win32Hwnd(*m_pParent) : nullptr);
      // TRUE: the dialog manager focuses the first tab stop.
      return InitDialog(m_owner) ? TRUE : FALSE;
    }
    case WM_DPICHANGED: {
      // The dialog manager rescales the window and its controls (and their
      // fonts) first; the texts are fitted again to the new font afterwards,
      // and the window takes the place the system proposes if it has not.
      m_dpiRect = *reinterpret_cast<const RECT*>(lparam);
      PostMessageW(m_hWnd, kRefitMessage, 0, 0);
      return FALSE;
    }
    case kRefitMessage: {
      RECT now{};
      GetWindowRect(m_hWnd, &now);
      if (!EqualRect(&now, &m_dpiRect)) {
        SetWindowPos(m_hWnd, nullptr, m_dpiRect.left, m_dpiRect.top,
                     m_dpiRect.right - m_dpiRect.left, m_dpiRect.bottom - m_dpiRect.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      }
      FitStaticTexts(m_hWnd);
      return TRUE;
    }
    case WM_COMMAND: {
      // Edit boxes' notifications carry codes above 1; clicks, Enter and
      // Esc are 0 (BN_CLICKED) or 1 (an accelerator).
      if (HIWORD(wparam) > 1) return FALSE;
      // A static control that notifies (for its tooltip) reports clicks too.
      if (lparam != 0 && IsStaticControl(reinterpret_cast<HWND>(lparam))) return FALSE;
      m_owner.SendCommand(LOWORD(wparam));
      return TRUE;
    }
    case WM_SYSCOMMAND: {
      if (m_owner.IsInputBlocked()) return TRUE;
      m_bSystemDefault = false;
      m_owner.SendSysCommand(static_cast<unsigned>(wparam), static_cast<long>(lparam));
      return m_bSystemDefault ? FALSE : TRUE;
    }
    case WM_CLOSE:
      if (m_owner.IsInputBlocked()) return TRUE;
      m_owner.SendCommand(IDCANCEL);
      return TRUE;
    case WM_DRAWITEM: {
      const auto* info = reinterpret_cast<const ::DRAWITEMSTRUCT*>(lparam);
      Win32DC dc(info->hDC);
      DRAWITEMSTRUCT item;
      item.CtlID = static_cast<int>(info->CtlID);
      item.itemAction = info->itemAction;
      item.itemState = info->itemState;
      item.hDC = &dc;
      item.rcItem =
          PixelRect{info->rcItem.left, info->rcItem.top, info->rcItem.right, info->rcItem.bottom};
      m_owner.SendDrawItem(item.CtlID, item);
      return TRUE;
    }
    case WM_PAINT:
      if (!IsIconic(m_hWnd)) return FALSE;
      PaintIconic();
      return TRUE;
    case WM_QUERYDRAGICON:
      return reinterpret_cast<INT_PTR>(m_hIcon);
    case WM_CTLCOLORSTATIC: {
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lparam));
      const auto it = m_textColors.find(id);
      if (it == m_textColors.end()) return FALSE;
      HDC dc = reinterpret_cast<HDC>(wparam);
      ::SetTextColor(dc, it->second);
      ::SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    }
    default:
      return FALSE;
  }
}

std::unique_ptr<DialogWindow> CreateDialogWindow(CDialog& dialog,
                                                 const DialogTemplate& dialog_template,
                                                 CDialog* parent) {
  return std::make_unique<Win32DialogWindow>(dialog, dialog_template, parent);
}

Win32DialogWindow& Win32Window(const CDialog& dialog) {
  return static_cast<Win32DialogWindow&>(dialog.Window());
}

HWND Win32Hwnd(const CDialog& dialog) { return Win32Window(dialog).Hwnd(); }

HWND Win32DlgItem(const CDialog& dialog, int id) { return Win32Window(dialog).Item(id); }

// Nothing to switch: while a command holds the program no modal loop runs
// but KeepPainting's, which passes no input on, and the dialogs refuse
// commands while blocked.
void SetUserInputDropped(bool /*dropped*/) {}

void DropQueuedUserInput() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
  }
  while (PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
  }
  while (PeekMessageW(&msg, nullptr, WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK, PM_REMOVE)) {
  }
}

void ProcessEventsExceptInput() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (IsUserInput(msg.message)) continue;
    if (msg.message == WM_QUIT) {
      // The modal loop ends the program's run on it; keep it for that loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void PostToEventLoop(std::function<void()> task) {
  auto* posted = new std::function<void()>(std::move(task));
  if (!PostMessageW(TaskWindow(), kRunTaskMessage, 0, reinterpret_cast<LPARAM>(posted))) {
    std::unique_ptr<std::function<void()>> run(posted);
    (*run)();
  }
}

}  // namespace kelvrane
