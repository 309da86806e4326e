#include "platform/message_box.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/app_object.h"
#include "platform/qt_text.h"

namespace kelvrane {
namespace {

MessageBoxHandler& Handler() {
  static MessageBoxHandler handler;
  return handler;
}

int ShowRealMessageBox(const CString& text, unsigned /*type*/) {
  QMessageBox box(QMessageBox::Warning, AfxGetAppTitle(),
                  ToQString(text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  // What a message names (a URL that could not be opened) can be selected
  // and copied.
  box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  box.exec();
  return IDOK;
}

}  // namespace

int AfxMessageBox(const CString& text, unsigned type) {
  if (Handler()) return Handler()(text, type);
  return ShowRealMessageBox(text, type);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  MessageBoxHandler previous = std::move(Handler());
  Handler() = std::move(handler);
  return previous;
}

}  // namespace kelvrane
