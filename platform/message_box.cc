/*
 * Sends each message to a replaceable handler kept in one function-local static, or to the
 * system's box while that handler is empty, as at start.
 */
#include "platform/message_box.h"

namespace kelvrane {
namespace {

MessageBoxHandler& Handler() {
  static MessageBoxHandler handler;
  return handler;
}

}  // namespace

int AfxMessageBox(const CString& text, unsigned type) {
  if (Handler()) return Handler()(text, type);
  return ShowSystemMessageBox(text, type);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  MessageBoxHandler previous = std::move(Handler());
  Handler() = std::move(handler);
  return previous;
}

}  // namespace kelvrane
