/*
 * Turns each paint of the button into one draw request to its dialog, finding the reason by
 * comparing the button's state with that of the last paint.
 */
#include "platform/owner_draw_button_qt.h"

#include <QPainter>

#include "platform/dialog.h"
#include "platform/gdi_qt.h"

namespace kelvrane {

COwnerDrawButton::COwnerDrawButton(const QString& text, int id, QWidget* parent, CDialog* dialog)
    : QPushButton(text, parent), m_pDialog(dialog), m_nId(id) {
  setFlat(true);
}

void COwnerDrawButton::paintEvent(QPaintEvent* /*event*/) {
  DRAWITEMSTRUCT item;
  item.CtlID = m_nId;
  const bool down = isDown();
  const bool focused = hasFocus();
  // A press that also brings the focus is reported as ODA_SELECT alone; itemState still carries
  // both flags.
  if (down != m_bPaintedDown) {
    item.itemAction = ODA_SELECT;
  } else if (focused != m_bPaintedFocus) {
    item.itemAction = ODA_FOCUS;
  } else {
    item.itemAction = ODA_DRAWENTIRE;
  }
  m_bPaintedDown = down;
  m_bPaintedFocus = focused;
  item.itemState = (down ? ODS_SELECTED : 0u) | (focused ? ODS_FOCUS : 0u);
  QPainter painter(this);
  QtDC dc(painter);
  // The context lives on this stack frame, so the pointer is valid only during SendDrawItem.
  item.hDC = &dc;
  item.rcItem = ToPixelRect(rect());
  m_pDialog->SendDrawItem(m_nId, item);
}

}  // namespace kelvrane
