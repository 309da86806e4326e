#include <QApplication>
#include <QMessageBox>

#include "platform/app_object.h"
#include "platform/message_box.h"
#include "platform/qt_text.h"

namespace kelvrane {

int ShowSystemMessageBox(const CString& text, unsigned /*type*/) {
  QMessageBox box(QMessageBox::Warning, ToQString(AfxGetAppTitle()),
                  ToQString(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  // What a message names (a URL that could not be opened) can be selected
  // and copied.
  box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  box.exec();
  return IDOK;
}

}  // namespace kelvrane
