// Fitting a dialog made by the system's dialog manager to the display it is
// on: the template's face or a stand-in, texts that fit their controls at
// any resolution, and a place in the middle of the owner or the screen.
#ifndef KELVRANE_PLATFORM_DIALOG_LAYOUT_WIN32_H_
#define KELVRANE_PLATFORM_DIALOG_LAYOUT_WIN32_H_

#include "platform/os_win32.h"

namespace kelvrane {

// The face the dialog is made with: the template's when it is installed,
// else a Japanese face every Windows has (platform/text_fit.h).
const char16_t* InstalledDialogFace(const char16_t* face);

// True for a static control (a label or a read-only text).
bool IsStaticControl(HWND window);

// Widens a one-line static text control of `dialog` whose text is wider than
// the control, into the free room beside it (platform/text_fit.h). Icons,
// several-line texts and other controls are left alone.
void FitStaticToText(HWND dialog, HWND item);

// FitStaticToText for every child of `dialog`.
void FitStaticTexts(HWND dialog);

// Moves `dialog` to the middle of `owner` (when there is a visible one) or of
// the work area of the monitor it is on, kept inside that work area.
void CentreDialog(HWND dialog, HWND owner);

}  // namespace kelvrane

#endif  // KELVRANE_PLATFORM_DIALOG_LAYOUT_WIN32_H_
