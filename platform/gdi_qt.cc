/*
 * Draws for a control through a borrowed QPainter: fonts and colours are converted and set on the
 * painter at once, so they hold for the text drawn afterwards. The selected font is also kept as a
 * LogFont, because SelectFont returns the previous one and the caller can select that again.
 */
#include "platform/gdi_qt.h"

#include <QApplication>
#include <QPaintDevice>
#include <QPalette>
#include <cstdlib>

#include "platform/fonts_qt.h"
#include "platform/qt_text.h"
#include "platform/text_draw_qt.h"

namespace kelvrane {

QFont ToQFont(const LogFont& font) {
  QFont qfont(ResolveFontFamily(ToQString(font.face)));
  // Height 0 leaves the size Qt gave the font; -12 and 12 both become 12 pixels.
  if (font.height != 0) qfont.setPixelSize(std::abs(font.height));
  qfont.setUnderline(font.underline);
  return qfont;
}

COLORREF ButtonFaceColor() { return ToColorRef(QApplication::palette().color(QPalette::Button)); }

namespace {

LogFont Describe(const QFont& font) {
  LogFont description;
  description.face = ToCString(font.family());
  // pixelSize() is -1 for a font sized in points, which is then described as height 0.
  description.height = font.pixelSize() > 0 ? -font.pixelSize() : 0;
  description.underline = font.underline();
  return description;
}

}  // namespace

QtDC::QtDC(QPainter& painter)
    : m_painter(painter),
      m_initialFont(painter.font()),
      m_initial(Describe(m_initialFont)),
      m_font(m_initial) {}

// The painter belongs to the control's paint event; what was selected into
// it ends with that event.
QtDC::~QtDC() = default;

int QtDC::LogPixelsY() const { return m_painter.device()->logicalDpiY(); }

LogFont QtDC::SelectFont(const LogFont& font) {
  LogFont previous = m_font;
  m_font = font;
  // A LogFont holds no weight, italics or point size, so converting the initial description back
  // would lose them.
  m_painter.setFont(font == m_initial ? m_initialFont : ToQFont(font));
  return previous;
}

void QtDC::SetTextColor(COLORREF color) { m_painter.setPen(ToQColor(color)); }

void QtDC::SetBkColor(COLORREF color) { m_painter.setBackground(ToQColor(color)); }

void QtDC::SetBkOpaque(bool opaque) {
  m_painter.setBackgroundMode(opaque ? Qt::OpaqueMode : Qt::TransparentMode);
}

int QtDC::DrawTextWordBreak(const CString& text, const PixelRect& rect) {
  return kelvrane::DrawTextWordBreak(m_painter, ToQString(text), ToQRect(rect));
}

}  // namespace kelvrane
