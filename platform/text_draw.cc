#include "platform/text_draw.h"

#include <QTextLayout>
#include <QTextOption>

namespace kelvrane {

int DrawTextWordBreak(QPainter& painter, const QString& text, const QRect& rect) {
  QTextLayout layout(text, painter.font(), painter.device());
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);

  // Lay out only as many lines as fit whole; the line that would be cut by
  // the bottom edge is never created.
  layout.beginLayout();
  qreal y = 0;
  int lines = 0;
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(rect.width());
    line.setPosition(QPointF(0, y));
    if (y + line.height() > rect.height() + 0.01) {
      line.setNumColumns(0);  // keep nothing of it
      break;
    }
    y += line.height();
    ++lines;
  }
  layout.endLayout();

  painter.save();
  painter.setClipRect(rect, Qt::IntersectClip);
  const bool opaque = painter.backgroundMode() == Qt::OpaqueMode;
  for (int i = 0; i < lines; ++i) {
    const QTextLine line = layout.lineAt(i);
    if (opaque) {
      QRectF cell = line.naturalTextRect().translated(rect.topLeft());
      cell.setTop(rect.top() + line.y());
      cell.setHeight(line.height());
      painter.fillRect(cell, painter.background());
    }
    line.draw(&painter, rect.topLeft());
  }
  painter.restore();
  return lines;
}

}  // namespace kelvrane
