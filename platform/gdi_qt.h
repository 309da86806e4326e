// The Qt side of the drawing types: conversions, and CDC over a QPainter.
#ifndef KELVRANE_PLATFORM_GDI_QT_H_
#define KELVRANE_PLATFORM_GDI_QT_H_

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QRect>

#include "platform/gdi.h"
#include "platform/resources.h"

namespace kelvrane {

inline QColor ToQColor(COLORREF c) {
  return QColor(static_cast<int>(GetRValue(c)), static_cast<int>(GetGValue(c)),
                static_cast<int>(GetBValue(c)));
}
inline COLORREF ToColorRef(const QColor& c) {
  return RGB(static_cast<unsigned>(c.red()), static_cast<unsigned>(c.green()),
             static_cast<unsigned>(c.blue()));
}
inline QRect ToQRect(const PixelRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
inline PixelRect ToPixelRect(const QRect& r) {
  return PixelRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The face resolved to an installed family, at the height's absolute value
// in pixels.
QFont ToQFont(const LogFont& font);

QIcon ToQIcon(HICON icon);

class QtDC : public CDC {
 public:
  explicit QtDC(QPainter& painter);
  ~QtDC() override;

  int LogPixelsY() const override;
  LogFont SelectFont(const LogFont& font) override;
  void SetTextColor(COLORREF color) override;
  void SetBkColor(COLORREF color) override;
  void SetBkOpaque(bool opaque) override;
  int DrawTextWordBreak(const CString& text, const PixelRect& rect) override;

 private:
  QPainter& m_painter;
  // The painter's own font, given back exactly when its description is
  // selected again.
  const QFont m_initialFont;
  const LogFont m_initial;
  LogFont m_font;
};

}  // namespace kelvrane

#endif  // KELVRANE_PLATFORM_GDI_QT_H_
