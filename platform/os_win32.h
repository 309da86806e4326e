// <windows.h> for the Win32 backend's files, without its min/max macros and
// the rarely used parts. Include it before any other header of the layer: the
// layer's constants (win_defs.h) then are the system's own macros.
#ifndef KELVRANE_PLATFORM_OS_WIN32_H_
#define KELVRANE_PLATFORM_OS_WIN32_H_

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// CDialog's members of these names stay themselves: every file sees the
// same CDialog, whether it includes <windows.h> or not.
#undef GetDlgItemText
#undef SetDlgItemText

#endif  // KELVRANE_PLATFORM_OS_WIN32_H_
