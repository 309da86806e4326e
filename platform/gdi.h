// Drawing for owner-drawn controls: a font description, a rectangle and the
// drawing context a control's drawing is handed. Each window system backs
// CDC with its own device (a painter, a device context).
#ifndef KELVRANE_PLATFORM_GDI_H_
#define KELVRANE_PLATFORM_GDI_H_

#include "common/cstring.h"
#include "platform/win_defs.h"

namespace kelvrane {

// Pixels, right and bottom exclusive.
struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// A font as a drawing asks for it. A negative height is a character height
// in pixels (the em size), a positive one a cell height.
struct LogFont {
  CString face;
  int height = 0;
  bool underline = false;
  friend bool operator==(const LogFont&, const LogFont&) = default;
};

class CDC {
 public:
  virtual ~CDC() = default;

  // Dots per inch vertically.
  virtual int LogPixelsY() const = 0;
  // Selects `font` (resolved to an installed family); returns the font
  // that was selected before.
  virtual LogFont SelectFont(const LogFont& font) = 0;
  virtual void SetTextColor(COLORREF color) = 0;
  // Opaque: text cells are filled with the background colour first.
  virtual void SetBkColor(COLORREF color) = 0;
  virtual void SetBkOpaque(bool opaque) = 0;
  // DT_WORDBREAK | DT_LEFT | DT_TOP: lines broken at blanks only, a line
  // that would show in part left out with all after it. Returns the number
  // of lines drawn.
  virtual int DrawTextWordBreak(const CString& text, const PixelRect& rect) = 0;
};

// The system's colour of a button's face.
COLORREF ButtonFaceColor();

}  // namespace kelvrane

#endif  // KELVRANE_PLATFORM_GDI_H_
