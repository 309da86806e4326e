/*
 * Draws through a borrowed device context and owns at most one font in it. SelectFont replaces
 * that font for each new description and remembers the context's own, which comes back for an
 * empty face and at destruction.
 */
#include "platform/gdi_win32.h"

#include <cwchar>

namespace kelvrane {

COLORREF ButtonFaceColor() { return GetSysColor(COLOR_BTNFACE); }

Win32DC::Win32DC(HDC dc) : m_hDC(dc) {}

Win32DC::~Win32DC() {
  if (m_hFont) {
    SelectObject(m_hDC, m_hOriginalFont);
    DeleteObject(m_hFont);
  }
}

int Win32DC::LogPixelsY() const { return GetDeviceCaps(m_hDC, LOGPIXELSY); }

LogFont Win32DC::SelectFont(const LogFont& font) {
  const LogFont previous = m_font;
  HFONT created = nullptr;
  if (!font.face.empty()) {
    LOGFONTW description = {};
    description.lfHeight = font.height;
    description.lfUnderline = font.underline ? TRUE : FALSE;
    description.lfCharSet = DEFAULT_CHARSET;
    // At most 31 characters are copied, so the zeroed last element still ends the name.
    const size_t length = std::min(font.face.size(), static_cast<size_t>(LF_FACESIZE - 1));
    for (size_t i = 0; i < length; ++i)
      description.lfFaceName[i] = static_cast<wchar_t>(font.face[i]);
    created = CreateFontIndirectW(&description);
  }
  // The replacement goes in before the old font is deleted below, since GDI fonts must not be
  // deleted while selected.
  HFONT before = static_cast<HFONT>(SelectObject(m_hDC, created ? created : m_hOriginalFont));
  // With a font of ours selected, `before` is that font, about to be deleted, and not the
  // context's own.
  if (m_hFont == nullptr) m_hOriginalFont = before;
  if (m_hFont) DeleteObject(m_hFont);
  m_hFont = created;
  m_font = created ? font : LogFont();
  return previous;
}

void Win32DC::SetTextColor(COLORREF color) { ::SetTextColor(m_hDC, color); }

void Win32DC::SetBkColor(COLORREF color) { ::SetBkColor(m_hDC, color); }

void Win32DC::SetBkOpaque(bool opaque) { SetBkMode(m_hDC, opaque ? OPAQUE : TRANSPARENT); }

int Win32DC::DrawTextWordBreak(const CString& text, const PixelRect& rect) {
  RECT r = {rect.left, rect.top, rect.right, rect.bottom};
  const int height = DrawTextW(m_hDC, reinterpret_cast<const wchar_t*>(text.c_str()),
                               static_cast<int>(text.size()), &r, DT_WORDBREAK | DT_LEFT | DT_TOP);
  TEXTMETRICW metrics;
  if (!GetTextMetricsW(m_hDC, &metrics) || metrics.tmHeight <= 0) return height > 0 ? 1 : 0;
  // Without DT_EXTERNALLEADING lines are tmHeight apart: a height of 36 with tmHeight 12 gives 3.
  return height / metrics.tmHeight;
}

}  // namespace kelvrane
