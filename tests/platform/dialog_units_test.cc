/*
 * Checks the arithmetic and fonts that turn a dialog template's units into pixels. MulDiv supplies
 * the rounding rule, TemplateFont maps the template's font name and point size to an installed
 * font, and the base units measured from that font scale the rectangles. The expected numbers hold
 * for the fonts named here, so the tests need them installed.
 */
#include "platform/dialog_units_qt.h"

#include <gtest/gtest.h>

#include <QFontInfo>

#include "platform/fonts_qt.h"

namespace kelvrane {
namespace {

TEST(MulDivTest, RoundsHalvesAwayFromZero) {
  struct Case {
    int number, numerator, denominator, expected;
  };
  // The sign of the result does not change the rounding: 5 / 2 gives 3 and -5 / 2 gives -3. In the
  // row with 1 << 30 the product is 2^32, which has to be held in more than 32 bits before the
  // division by 8. A zero denominator yields -1.
  const Case cases[] = {
      {9, 96, 72, 12},
      {9, 120, 72, 15},
      {9, 144, 72, 18},
      {9, 100, 72, 13},  // 12.5 -> 13
      {-9, 100, 72, -13},
      {9, 100, -72, -13},
      {297, 7, 4, 520},
      {109, 13, 8, 177},
      {5, 1, 2, 3},
      {-5, 1, 2, -3},
      {1 << 30, 4, 8, 1 << 29},  // product beyond 32 bits
      {1, 1, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.number << " * " << c.numerator << " / " << c.denominator);
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected);
  }
}

TEST(FontsTest, TemplateFontsMapToInstalledFonts) {
  EXPECT_EQ(ResolveFontFamily(QString::fromUtf16(u"ＭＳ Ｐゴシック")), "IPAPGothic");
  EXPECT_EQ(ResolveFontFamily("MS PGothic"), "IPAPGothic");
  EXPECT_EQ(ResolveFontFamily("Arial"), "Liberation Sans");
  EXPECT_EQ(ResolveFontFamily("DejaVu Sans"), "DejaVu Sans");
  // The stand-ins are really there (the install script's packages).
  EXPECT_EQ(QFontInfo(TemplateFont(QString::fromUtf16(u"ＭＳ Ｐゴシック"), 9, 96)).family(),
            "IPAPGothic");
  EXPECT_EQ(QFontInfo(TemplateFont("Arial", 9, 96)).family(), "Liberation Sans");
  // Qt's own substitution gives the same font to anyone asking by name.
  QFont by_name(QString::fromUtf16(u"ＭＳ Ｐゴシック"));
  by_name.setPixelSize(12);
  EXPECT_EQ(QFontInfo(by_name).family(), "IPAPGothic");
}

TEST(DialogUnitsTest, TemplateFontGivesSevenByThirteenAt96Dpi) {
  const QFont font = TemplateFont(QString::fromUtf16(u"ＭＳ Ｐゴシック"), 9, 96);
  // 9 points at 96 dpi are 9 * 96 / 72 = 12 pixels.
  EXPECT_EQ(font.pixelSize(), 12);
  const DialogBaseUnits base = ComputeDialogBaseUnits(font);
  EXPECT_EQ(base.cx, 7);
  EXPECT_EQ(base.cy, 13);
  EXPECT_EQ(DialogUnitsToPixels(QRect(0, 0, 297, 109), base), QRect(0, 0, 520, 177));
  // Horizontal values are scaled by 7 / 4 and vertical ones by 13 / 8, then rounded: 49 gives
  // 85.75, so 86; 5 gives 8.125, so 8; 235 gives 411.25, so 411; 14 gives 22.75, so 23.
  EXPECT_EQ(DialogUnitsToPixels(QRect(49, 5, 235, 14), base), QRect(86, 8, 411, 23));
}

}  // namespace
}  // namespace kelvrane
