/*
 * Maps the font faces that templates name to installed families through one table, which serves
 * both direct lookups and Qt's own substitution list.
 */
#include "platform/fonts_qt.h"

#include "platform/dialog_units_qt.h"

namespace kelvrane {
namespace {

struct FontMapping {
  const char16_t* face;
  const char* family;
};

constexpr FontMapping kFontMappings[] = {
    {u"ＭＳ Ｐゴシック", "IPAPGothic"},
    {u"MS PGothic", "IPAPGothic"},
    {u"Arial", "Liberation Sans"},
};

}  // namespace

QString ResolveFontFamily(const QString& face) {
  for (const FontMapping& mapping : kFontMappings) {
    // Only the whole name matches, in either case: "arial" gives Liberation Sans, while "Arial
    // Black" comes back unchanged.
    if (face.compare(QString::fromUtf16(mapping.face), Qt::CaseInsensitive) == 0) {
      return QString::fromLatin1(mapping.family);
    }
  }
  return face;
}

void InstallFontSubstitutions() {
  for (const FontMapping& mapping : kFontMappings) {
    QFont::insertSubstitution(QString::fromUtf16(mapping.face),
                              QString::fromLatin1(mapping.family));
  }
}

QFont TemplateFont(const QString& face, int points, int dpi_y) {
  QFont font(ResolveFontFamily(face));
  // Nine points at 96 dpi give 9 * 96 / 72 = 12 pixels.
  font.setPixelSize(MulDiv(points, dpi_y, 72));
  return font;
}

}  // namespace kelvrane
