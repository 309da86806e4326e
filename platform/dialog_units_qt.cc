#include "platform/dialog_units_qt.h"

#include <QFontMetrics>
#include <QRawFont>
#include <cstdint>

namespace kelvrane {
namespace {

// The line height as the dialog manager takes it (tmHeight): the OS/2
// table's usWinAscent and usWinDescent, each scaled to the pixel size and
// rounded. 0 when the font has no usable tables.
int WindowsLineHeight(const QFont& font) {
  const QRawFont raw = QRawFont::fromFont(font);
  if (!raw.isValid()) return 0;
  const QByteArray os2 = raw.fontTable("OS/2");
  const QByteArray head = raw.fontTable("head");
  if (os2.size() < 78 || head.size() < 20) return 0;
  auto u16 = [](const QByteArray& table, int offset) {
    return static_cast<int>((static_cast<uint8_t>(table[offset]) << 8) |
                            static_cast<uint8_t>(table[offset + 1]));
  };
  const int units_per_em = u16(head, 18);
  const int win_ascent = u16(os2, 74);
  const int win_descent = u16(os2, 76);
  const int pixel_size = qRound(raw.pixelSize());
  if (units_per_em == 0 || pixel_size == 0) return 0;
  return MulDiv(win_ascent, pixel_size, units_per_em) +
         MulDiv(win_descent, pixel_size, units_per_em);
}

}  // namespace

DialogBaseUnits ComputeDialogBaseUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  DialogBaseUnits base;
  base.cx = (letters / 26 + 1) / 2;
  base.cy = WindowsLineHeight(font);
  if (base.cy <= 0) base.cy = metrics.height();
  return base;
}

QRect DialogUnitsToPixels(const QRect& units, const DialogBaseUnits& base) {
  return QRect(MulDiv(units.x(), base.cx, 4), MulDiv(units.y(), base.cy, 8),
               MulDiv(units.width(), base.cx, 4), MulDiv(units.height(), base.cy, 8));
}

}  // namespace kelvrane
