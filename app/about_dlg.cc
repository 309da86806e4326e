/*
 * Serves the About window's two links. Clicks and drawing both read a link's caption from its
 * control, so the address shown is the one opened. The font and colour come from free functions
 * that depend only on their arguments.
 */
#include "app/about_dlg.h"

#include "app/link_opener.h"
#include "app/resource.h"
#include "app/templates.h"
#include "common/utf.h"
#include "platform/dialog_units.h"

namespace kelvrane {
namespace {

constexpr char kMailtoPrefix[] = "mailto:";

}  // namespace

CAboutDlg::CAboutDlg(CDialog* owner) : CDialog(AboutDialogTemplate(), owner) {}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::OnCommand(int id) {
  switch (id) {
    case IDC_WEB_LINK:
      OnOpenWebLink();
      break;
    case IDC_MAIL_LINK:
      OnOpenMailLink();
      break;
    default:
      CDialog::OnCommand(id);
      break;
  }
}

void CAboutDlg::OnOpenWebLink() { OpenLinkOrShowIt(GetDlgItemText(IDC_WEB_LINK)); }

void CAboutDlg::OnOpenMailLink() {
  OpenLinkOrShowIt(WidenLatin1(kMailtoPrefix) + GetDlgItemText(IDC_MAIL_LINK));
}

void CAboutDlg::OnDrawItem(int id, const DRAWITEMSTRUCT& item) {
  const CString caption = GetDlgItemText(id);
  CDC& dc = *item.hDC;
  // The font selected before is kept and put back below, because the base class handler gets the
  // same device context afterwards.
  const LogFont previous_font = dc.SelectFont(CreateLinkFont(dc.LogPixelsY()));
  dc.SetTextColor(LinkTextColor(item.itemAction, item.itemState));
  // The text cells are filled with the button face, the rest of the
  // rectangle is left as it is.
  dc.SetBkOpaque(true);
  dc.SetBkColor(ButtonFaceColor());
  dc.DrawTextWordBreak(caption, item.rcItem);
  dc.SelectFont(previous_font);
  CDialog::OnDrawItem(id, item);
}

// At 96 dots per inch this is -12, at 144 it is -18.
int LinkFontHeight(int dpi_y) { return -MulDiv(9, dpi_y, 72); }

LogFont CreateLinkFont(int dpi_y) {
  LogFont font;
  font.face = u"Arial";
  font.height = LinkFontHeight(dpi_y);
  font.underline = true;
  return font;
}

COLORREF LinkTextColor(unsigned item_action, unsigned item_state) {
  // Both bits are needed: releasing the button is also an ODA_SELECT drawing, but without
  // ODS_SELECTED, and must turn the link blue again.
  if ((item_action & ODA_SELECT) && (item_state & ODS_SELECTED)) return RGB(255, 0, 0);
  return RGB(0, 0, 255);
}

}  // namespace kelvrane
