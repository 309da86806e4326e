// DrawTextW with the flags the link buttons use: word breaks at the
// rectangle's right edge, "&" drawn as itself, and no last line that would
// show only in part.
#ifndef KELVRANE_PLATFORM_TEXT_DRAW_QT_H_
#define KELVRANE_PLATFORM_TEXT_DRAW_QT_H_

#include <QPainter>
#include <QRect>
#include <QString>

namespace kelvrane {

// Draws `text` from the top left corner of `rect` with the painter's font and
// pen, breaking lines at blanks (and at line breaks) only; a word wider than
// the rectangle is cut at its right edge. With the painter in opaque background mode each line's
// text cell is filled with the background brush first, the rest of the
// rectangle is left alone. Returns the number of lines drawn.
int DrawTextWordBreak(QPainter& painter, const QString& text, const QRect& rect);

}  // namespace kelvrane

#endif  // KELVRANE_PLATFORM_TEXT_DRAW_QT_H_
