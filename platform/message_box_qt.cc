/*
 * Shows the program's message as a modal QMessageBox over the active window and translates the
 * button pressed into a Windows id.
 */
#include <QApplication>
#include <QMessageBox>

#include "platform/app_object.h"
#include "platform/message_box.h"
#include "platform/qt_text.h"

namespace kelvrane {

int ShowSystemMessageBox(const CString& text, unsigned type) {
  // The low four bits hold the button set, so icon and default-button flags do not disturb the
  // test: 0x124 & 0xF is 4, MB_YESNO.
  const bool question = (type & 0xF) == MB_YESNO;
  QMessageBox box(question ? QMessageBox::Question : QMessageBox::Warning,
                  ToQString(AfxGetAppTitle()), ToQString(text),
                  question ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok,
                  QApplication::activeWindow());
  if (question) {
    box.setDefaultButton((type & MB_DEFBUTTON2) != 0 ? QMessageBox::No : QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
  }
  // Qt would otherwise guess the format and could render text that looks like markup.
  box.setTextFormat(Qt::PlainText);
  // What a message names (a URL that could not be opened) can be selected
  // and copied.
  box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  const int button = box.exec();
  if (question) return button == QMessageBox::Yes ? IDYES : IDNO;
  return IDOK;
}

}  // namespace kelvrane
