// The few numeric constants of the dialog framework that the windows use:
// command ids, message-box kinds and system-command ids.
#ifndef KELVRANE_PLATFORM_WIN_DEFS_H_
#define KELVRANE_PLATFORM_WIN_DEFS_H_

namespace kelvrane {

// Command ids of the two standard dialog commands, and DoModal's results.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Message-box kind: one OK button. Without an icon flag the framework adds
// the exclamation icon, as AfxMessageBox always did.
inline constexpr unsigned MB_OK = 0x0;

// The window menu's own Close command.
inline constexpr unsigned SC_CLOSE = 0xF060;

}  // namespace kelvrane

#endif  // KELVRANE_PLATFORM_WIN_DEFS_H_
