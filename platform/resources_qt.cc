#include <QFile>
#include <map>

#include "platform/gdi_qt.h"
#include "platform/resources.h"

namespace kelvrane {

struct IconResource {
  QIcon icon;
};

HICON LoadIconResource(int id) {
  // Loaded once per id and kept for the process, like the system's shared
  // icons; reachable from here, so no leak checker minds.
  static auto* loaded = new std::map<int, const IconResource*>;
  if (auto it = loaded->find(id); it != loaded->end()) return it->second;
  QIcon icon;
  for (int size : {32, 16}) {
    const QString path = QStringLiteral(":/icons/icon%1-%2.png").arg(id).arg(size);
    if (QFile::exists(path)) icon.addFile(path, QSize(size, size));
  }
  const IconResource* resource = icon.isNull() ? nullptr : new IconResource{icon};
  loaded->emplace(id, resource);
  return resource;
}

QIcon ToQIcon(HICON icon) { return icon ? icon->icon : QIcon(); }

}  // namespace kelvrane
