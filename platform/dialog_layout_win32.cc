/*
 * Adjusts a finished dialog window by measuring it: text widths come from each control's own font,
 * and positions are compared in the dialog's client coordinates. FitStaticTexts walks the children
 * and hands each to FitStaticToText, which finds the free room between the neighbours and lets
 * FitSpanToText choose the new span. Controls are fitted one after another, so a label widened
 * earlier counts at its new size for the later ones.
 */
#include "platform/dialog_layout_win32.h"

#include <algorithm>
#include <string>

#include "platform/text_fit.h"

namespace kelvrane {
namespace {

// Space kept between a widened text and its neighbour or the window's edge.
constexpr int kGapPixels = 2;

// Being called at all proves that the face exists; returning 0 ends the enumeration after the
// first match.
int CALLBACK NoteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool FaceInstalled(std::u16string_view face) {
  // lfFaceName has LF_FACESIZE units including the final null, which the zeroed structure
  // supplies, so a longer name can't be looked up and counts as not installed.
  if (face.size() >= LF_FACESIZE) return false;
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  std::copy(face.begin(), face.end(), wanted.lfFaceName);
  bool found = false;
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesExW(dc, &wanted, &NoteFace, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, dc);
  return found;
}

RECT RectInDialog(HWND dialog, HWND item) {
  RECT rect{};
  GetWindowRect(item, &rect);
  // The 2 makes the call convert the RECT as two points, top-left and bottom-right, from screen to
  // client coordinates.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// The text's width in the control's font, or 0 for a text of several lines.
int OneLineTextWidth(HWND item, int line_height_limit) {
  const int length = GetWindowTextLengthW(item);
  if (length <= 0) return 0;
  // One unit more than the text, for the null that GetWindowTextW writes; the resize to the
  // returned count drops it again.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(item, text.data(), length + 1)));
  if (text.find(L'\n') != std::wstring::npos) return 0;
  HDC dc = GetDC(item);
  // The context does not come with the control's font selected, so measuring without this would
  // give the width in another font. The old font goes back before the context is released.
  const HGDIOBJ old =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(item, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(item, dc);
  // A control two lines high or more wraps its text instead.
  if (line_height_limit >= 2 * metrics.tmHeight) return 0;
  return size.cx;
}

}  // namespace

bool IsStaticControl(HWND window) {
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  return lstrcmpiW(name, L"Static") == 0;
}

const char16_t* InstalledDialogFace(const char16_t* face) {
  return ChooseDialogFace(face, &FaceInstalled);
}

void FitStaticToText(HWND dialog, HWND item) {
  if (dialog == nullptr || item == nullptr || !IsStaticControl(item)) return;
  const LONG_PTR style = GetWindowLongPtrW(item, GWL_STYLE);
  const LONG_PTR type = style & SS_TYPEMASK;
  if (type != SS_LEFT && type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE) return;
  RECT client{};
  GetClientRect(item, &client);
  const int text_width = OneLineTextWidth(item, client.bottom - client.top);
  if (text_width == 0) return;
  // Example: a box 100 pixels wide outside and 98 inside, with a text of 120, needs 120 + 100 - 98
  // = 122.
  const RECT rect = RectInDialog(dialog, item);
  // The border of a sunken box is outside its client area.
  const int needed = text_width + (rect.right - rect.left) - (client.right - client.left);

  RECT dialog_client{};
  GetClientRect(dialog, &dialog_client);
  int left_limit = kGapPixels;
  int right_limit = dialog_client.right - kGapPixels;
  for (HWND other = GetWindow(dialog, GW_CHILD); other != nullptr;
       other = GetWindow(other, GW_HWNDNEXT)) {
    if (other == item || !IsWindowVisible(other)) continue;
    const RECT o = RectInDialog(dialog, other);
    if (o.top >= rect.bottom || o.bottom <= rect.top) continue;  // not on this line
    // A neighbour that starts at 200 lets the text reach 198 at most. A control that overlaps this
    // one sideways limits neither side.
    if (o.left >= rect.right)
      right_limit = std::min(right_limit, static_cast<int>(o.left) - kGapPixels);
    if (o.right <= rect.left)
      left_limit = std::max(left_limit, static_cast<int>(o.right) + kGapPixels);
  }
  const TextSpan fitted = FitSpanToText({rect.left, rect.right}, needed, left_limit, right_limit);
  if (fitted == TextSpan{rect.left, rect.right}) return;
  SetWindowPos(item, nullptr, fitted.left, rect.top, fitted.right - fitted.left,
               rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(item, nullptr, TRUE);
}

void FitStaticTexts(HWND dialog) {
  for (HWND item = GetWindow(dialog, GW_CHILD); item != nullptr;
       item = GetWindow(item, GW_HWNDNEXT)) {
    FitStaticToText(dialog, item);
  }
}

void CentreDialog(HWND dialog, HWND owner) {
  RECT window{};
  GetWindowRect(dialog, &window);
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  // A hidden or minimised owner has no place on the screen worth centring on, so the work area is
  // used.
  const bool on_owner = owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(on_owner ? owner : dialog, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT work = monitor.rcWork;
  RECT around = work;
  if (on_owner) GetWindowRect(owner, &around);
  // Example: an owner from 100 to 500 and a dialog 300 wide give x = 100 + (400 - 300) / 2 = 150.
  int x = around.left + (around.right - around.left - width) / 2;
  int y = around.top + (around.bottom - around.top - height) / 2;
  // Inside the work area, the top-left corner first when the window is larger.
  x = std::max(static_cast<int>(work.left), std::min(x, static_cast<int>(work.right) - width));
  y = std::max(static_cast<int>(work.top), std::min(y, static_cast<int>(work.bottom) - height));
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace kelvrane
