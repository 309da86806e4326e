// Dialog units on Qt: the base units of a font and the pixels of a rectangle.
#ifndef KELVRANE_PLATFORM_DIALOG_UNITS_QT_H_
#define KELVRANE_PLATFORM_DIALOG_UNITS_QT_H_

#include <QFont>
#include <QRect>

#include "platform/dialog_units.h"

namespace kelvrane {

// cx = (pixel width of "A..Za..z" / 26 + 1) / 2, cy = the font's line height
// (the rounded Windows ascent plus the rounded Windows descent of its OS/2
// table, which is what the dialog manager measures; Qt's height() when the
// font has no such table).
DialogBaseUnits ComputeDialogBaseUnits(const QFont& font);

// x and w by MulDiv(v, cx, 4), y and h by MulDiv(v, cy, 8).
QRect DialogUnitsToPixels(const QRect& units, const DialogBaseUnits& base);

}  // namespace kelvrane

#endif  // KELVRANE_PLATFORM_DIALOG_UNITS_QT_H_
