/*
 * Builds an icon from the 32 and 16 pixel PNGs present; with neither, the icon stays null.
 */
#include "platform/resources.h"

#include <QFile>

namespace kelvrane {

QIcon LoadIconResource(int id) {
  QIcon icon;
  for (int size : {32, 16}) {
    const QString path = QStringLiteral(":/icons/icon%1-%2.png").arg(id).arg(size);
    if (QFile::exists(path)) icon.addFile(path, QSize(size, size));
  }
  return icon;
}

}  // namespace kelvrane
