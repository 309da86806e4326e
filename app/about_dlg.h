// CAboutDlg: the About window (template 100).
//
// It shows the program's name and version, a notice line and two links that
// it draws itself as underlined text: the result site's top page and the
// maker's e-mail address. A click opens the link's current caption (the
// e-mail one with "mailto:" in front) with the user's default program;
// whether that worked is not reported. Nothing is saved. UI thread only.
#ifndef KELVRANE_APP_ABOUT_DLG_H_
#define KELVRANE_APP_ABOUT_DLG_H_

#include "platform/dialog.h"
#include "platform/gdi.h"

namespace kelvrane {

class CAboutDlg : public CDialog {
 public:
  // `owner` only places the window over it; the About window is modal for
  // the whole program either way.
  explicit CAboutDlg(CDialog* owner = nullptr);
  ~CAboutDlg() override;

  void OnOpenWebLink();
  void OnOpenMailLink();

 protected:
  void OnCommand(int id) override;
  void OnDrawItem(int id, const DRAWITEMSTRUCT& item) override;
};

// The links' character height for a device of `dpi_y` dots per inch: 9
// points, that is -MulDiv(9, dpi_y, 72) (negative: a character height, not
// a cell height).
int LinkFontHeight(int dpi_y);
// The links' font for a device of `dpi_y` dots per inch: underlined Arial
// of that character height.
LogFont CreateLinkFont(int dpi_y);
// Red while the drawing reports the button being pressed (ODA_SELECT with
// ODS_SELECTED), blue for every other drawing.
COLORREF LinkTextColor(unsigned item_action, unsigned item_state);

}  // namespace kelvrane

#endif  // KELVRANE_APP_ABOUT_DLG_H_
