// The few numeric constants and value types of the dialog framework that the
// windows use: command ids, message-box kinds, system-command ids, owner-draw
// notifications and colours, with the values Windows gives them.
//
// No system header is included: the windows compile without <windows.h>.
// The Win32 backend's files include it first (os_win32.h); its macros of the
// same names then stand in for these, with the same values.
#ifndef KELVRANE_PLATFORM_WIN_DEFS_H_
#define KELVRANE_PLATFORM_WIN_DEFS_H_

#include <cstdint>

namespace kelvrane {

#ifndef IDOK
// Command ids of the two standard dialog commands, and DoModal's results.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
#endif

#ifndef MB_OK
// Message-box kind: one OK button. Without an icon flag the framework adds
// the exclamation icon, as AfxMessageBox always did.
inline constexpr unsigned MB_OK = 0x0;
// A question with Yes and No; the second button (No) as the default.
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
#endif

#ifndef SC_CLOSE
// The window menu's own Close command.
inline constexpr unsigned SC_CLOSE = 0xF060;
#endif

#ifndef ODA_DRAWENTIRE
// Owner-draw notifications: why the item is drawn, and its state.
inline constexpr unsigned ODA_DRAWENTIRE = 0x1;
inline constexpr unsigned ODA_SELECT = 0x2;
inline constexpr unsigned ODA_FOCUS = 0x4;
inline constexpr unsigned ODS_SELECTED = 0x1;
inline constexpr unsigned ODS_FOCUS = 0x10;
#endif

// A colour as 0x00BBGGRR.
using COLORREF = uint32_t;
#ifndef RGB
constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b) {
  return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr unsigned GetRValue(COLORREF c) { return c & 0xFF; }
constexpr unsigned GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
constexpr unsigned GetBValue(COLORREF c) { return (c >> 16) & 0xFF; }
#endif

}  // namespace kelvrane

#endif  // KELVRANE_PLATFORM_WIN_DEFS_H_
