#include "platform/text_draw_qt.h"

#include <QFontMetrics>
#include <QStringList>

namespace kelvrane {
namespace {

// Greedy line filling that breaks only at blanks and line breaks, as the
// dialog manager's word break does (a URL or a long word is never split).
QStringList BreakLines(const QString& text, const QFontMetrics& metrics, int width) {
  QStringList lines;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QString line;
    qsizetype i = 0;
    while (i < paragraph.size()) {
      qsizetype end = i;
      while (end < paragraph.size() && paragraph[end] == QLatin1Char(' ')) ++end;
      while (end < paragraph.size() && paragraph[end] != QLatin1Char(' ')) ++end;
      const QString piece = paragraph.mid(i, end - i);
      if (line.isEmpty() || metrics.horizontalAdvance(line + piece) <= width) {
        line += line.isEmpty() ? piece.trimmed() : piece;
      } else {
        lines << line;
        line = piece.trimmed();
      }
      i = end;
    }
    lines << line;
  }
  return lines;
}

}  // namespace

int DrawTextWordBreak(QPainter& painter, const QString& text, const QRect& rect) {
  const QFontMetrics metrics(painter.font(), painter.device());
  QString plain = text;
  plain.remove(QLatin1Char('\r'));
  const QStringList lines = BreakLines(plain, metrics, rect.width());

  painter.save();
  painter.setClipRect(rect, Qt::IntersectClip);
  const bool opaque = painter.backgroundMode() == Qt::OpaqueMode;
  int drawn = 0;
  int y = rect.top();
  for (const QString& line : lines) {
    // A line that would show only in part is left out, with all after it.
    if (y + metrics.height() > rect.bottom() + 1) break;
    if (opaque)
      painter.fillRect(QRect(rect.left(), y, metrics.horizontalAdvance(line), metrics.height()),
                       painter.background());
    painter.drawText(QPoint(rect.left(), y + metrics.ascent()), line);
    y += metrics.height();
    ++drawn;
  }
  painter.restore();
  return drawn;
}

}  // namespace kelvrane
