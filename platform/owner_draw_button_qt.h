// COwnerDrawButton: a push button that its dialog draws (BS_OWNERDRAW).
//
// Every paint of the button becomes one OnDrawItem of its dialog, told why
// it draws: ODA_SELECT when the button was pressed or released since the
// last drawing, ODA_FOCUS when it gained or lost the focus, ODA_DRAWENTIRE
// for any other paint (an exposure, a caption change). The state carries
// ODS_SELECTED while the button is held down and ODS_FOCUS while it has the
// focus. Nothing is drawn for it besides what the dialog draws.
#ifndef KELVRANE_PLATFORM_OWNER_DRAW_BUTTON_QT_H_
#define KELVRANE_PLATFORM_OWNER_DRAW_BUTTON_QT_H_

#include <QPushButton>

namespace kelvrane {

class CDialog;

class COwnerDrawButton : public QPushButton {
 public:
  // A control of the window `parent`, drawn by `dialog`.
  COwnerDrawButton(const QString& text, int id, QWidget* parent, CDialog* dialog);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CDialog* m_pDialog;
  int m_nId;
  bool m_bPaintedDown = false;
  bool m_bPaintedFocus = false;
};

}  // namespace kelvrane

#endif  // KELVRANE_PLATFORM_OWNER_DRAW_BUTTON_QT_H_
