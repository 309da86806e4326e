#include "app/about_dlg.h"

#include <QPaintDevice>

#include "app/link_opener.h"
#include "app/resource.h"
#include "app/templates.h"
#include "common/utf.h"
#include "platform/dialog_units.h"
#include "platform/fonts.h"
#include "platform/qt_text.h"
#include "platform/text_draw.h"

namespace kelvrane {
namespace {

constexpr char kMailtoPrefix[] = "mailto:";

}  // namespace

CAboutDlg::CAboutDlg(QWidget* owner) : CDialog(AboutDialogTemplate(), owner) {}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::OnCommand(int id) {
  switch (id) {
    case IDC_WEB_LINK: OnOpenWebLink(); break;
    case IDC_MAIL_LINK: OnOpenMailLink(); break;
    default: CDialog::OnCommand(id); break;
  }
}

void CAboutDlg::OnOpenWebLink() { OpenLinkOrShowIt(GetDlgItemText(IDC_WEB_LINK)); }

void CAboutDlg::OnOpenMailLink() { OpenLinkOrShowIt(WidenLatin1(kMailtoPrefix) + GetDlgItemText(IDC_MAIL_LINK)); }

void CAboutDlg::OnDrawItem(int id, const DRAWITEMSTRUCT& item) {
  const CString caption = GetDlgItemText(id);
  QPainter& dc = *item.hDC;
  const QFont previous_font = dc.font();
  dc.setFont(CreateLinkFont(*dc.device()));
  dc.setPen(LinkTextColor(item.itemAction, item.itemState));
  // The text cells are filled with the button face, the rest of the
  // rectangle is left as it is.
  dc.setBackgroundMode(Qt::OpaqueMode);
  dc.setBackground(palette().color(QPalette::Button));
  DrawTextWordBreak(dc, ToQString(caption), item.rcItem);
  dc.setFont(previous_font);
  CDialog::OnDrawItem(id, item);
}

int LinkFontHeight(int dpi_y) { return -MulDiv(9, dpi_y, 72); }

QFont CreateLinkFont(const QPaintDevice& device) {
  QFont font(ResolveFontFamily(QStringLiteral("Arial")));
  font.setPixelSize(-LinkFontHeight(device.logicalDpiY()));
  font.setUnderline(true);
  return font;
}

QColor LinkTextColor(unsigned item_action, unsigned item_state) {
  if ((item_action & ODA_SELECT) && (item_state & ODS_SELECTED)) return QColor(255, 0, 0);
  return QColor(0, 0, 255);
}

}  // namespace kelvrane
