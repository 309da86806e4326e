// CDialog, CInputBlock and RunWhenInputAllowed: a modal dialog built from a
// template, with the framework's command routing, data exchange, window menu
// and owner drawing, over the window system the program is built for. Both
// backends offer the same members to the windows; the Qt one is described
// in dialog_qt.h, the native Windows one in dialog_win32.h.
#ifndef KELVRANE_PLATFORM_DIALOG_H_
#define KELVRANE_PLATFORM_DIALOG_H_

#if defined(_WIN32)
#include "platform/dialog_win32.h"
#else
#include "platform/dialog_qt.h"
#endif

#endif  // KELVRANE_PLATFORM_DIALOG_H_
