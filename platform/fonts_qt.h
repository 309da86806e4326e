// Fonts the templates name, and the installed fonts that stand in for them.
//
// The templates were drawn for "ＭＳ Ｐゴシック" (MS PGothic) and the links for
// "Arial". Neither exists on a Linux desktop and no distribution maps them,
// so fontconfig would pick a Latin sans with Japanese glyphs borrowed from
// wherever, or boxes. The program itself maps them to the proportional
// Japanese Gothic IPAPGothic and to Arial's metric twin Liberation Sans.
#ifndef KELVRANE_PLATFORM_FONTS_QT_H_
#define KELVRANE_PLATFORM_FONTS_QT_H_

#include <QFont>
#include <QString>

namespace kelvrane {

// The installed family that stands in for `face`; `face` itself when the
// program has no mapping for it.
QString ResolveFontFamily(const QString& face);

// Registers the mappings with Qt's font substitution as well, so that any
// widget asking for the template names by themselves gets the same fonts.
// Call once after the QApplication exists.
void InstallFontSubstitutions();

// The font a template or a drawing asks for: `face` resolved, at the pixel
// size that a font of `points` has on a device of `dpi_y` dots per inch
// (MulDiv(points, dpi_y, 72), the character height the template meant).
QFont TemplateFont(const QString& face, int points, int dpi_y);

}  // namespace kelvrane

#endif  // KELVRANE_PLATFORM_FONTS_QT_H_
