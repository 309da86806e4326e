// CDC over a Windows device context.
#ifndef KELVRANE_PLATFORM_GDI_WIN32_H_
#define KELVRANE_PLATFORM_GDI_WIN32_H_

#include "platform/os_win32.h"

#include "platform/gdi.h"

namespace kelvrane {

// Borrows `dc` for one drawing; fonts it created are deselected and deleted
// when it ends.
class Win32DC : public CDC {
 public:
  explicit Win32DC(HDC dc);
  ~Win32DC() override;
  Win32DC(const Win32DC&) = delete;
  Win32DC& operator=(const Win32DC&) = delete;

  int LogPixelsY() const override;
  LogFont SelectFont(const LogFont& font) override;
  void SetTextColor(COLORREF color) override;
  void SetBkColor(COLORREF color) override;
  void SetBkOpaque(bool opaque) override;
  int DrawTextWordBreak(const CString& text, const PixelRect& rect) override;

 private:
  HDC m_hDC;
  HFONT m_hOriginalFont = nullptr;
  HFONT m_hFont = nullptr;  // ours, selected
  LogFont m_font;           // empty face: the context's own font
};

}  // namespace kelvrane

#endif  // KELVRANE_PLATFORM_GDI_WIN32_H_
