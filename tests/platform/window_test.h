// What the Qt window tests share: the captured services, typing as an input
// method does, and running a modal window with a script.
#ifndef KELVRANE_TESTS_PLATFORM_WINDOW_TEST_H_
#define KELVRANE_TESTS_PLATFORM_WINDOW_TEST_H_

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include "platform/dialog_qt.h"
#include "tests/platform/captured_services.h"

namespace kelvrane {

// Types `text` into `widget` one character at a time as an input method
// commits it (how Japanese text arrives; QTest's key clicks know only ASCII).
inline void TypeText(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    QInputMethodEvent event;
    event.setCommitString(QString(c));
    QApplication::sendEvent(widget, &event);
  }
}

class WindowTest : public CapturedServicesTest {
 protected:
  // Runs `dialog` modally; `script` runs once it is shown and active, and
  // the dialog is ended with -1 if the script left it open.
  static int RunModal(CDialog& dialog, std::function<void()> script) {
    QTimer::singleShot(0, QtWindow(dialog), [&dialog, script] {
      EXPECT_TRUE(QTest::qWaitForWindowActive(QtWindow(dialog)));
      script();
      if (dialog.IsWindowVisible()) dialog.EndDialog(-1);
    });
    return dialog.DoModal();
  }

  // Runs `action`, which is expected to open a modal window above `owner`;
  // `inspect` sees that window, which is then closed with its OK. Returns
  // whether one opened.
  static bool ExpectModal(const CDialog& owner, const std::function<void()>& action,
                          const std::function<void(CDialog*)>& inspect = {}) {
    bool opened = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr || modal == QtWindow(owner) || !modal->isVisible()) return;
      poll.stop();
      opened = true;
      CDialog* dialog = DialogOfWidget(modal);
      if (inspect) inspect(dialog);
      if (dialog) dialog->EndDialog(IDOK);
    });
    poll.start();
    action();
    poll.stop();
    return opened;
  }
};

}  // namespace kelvrane

#endif  // KELVRANE_TESTS_PLATFORM_WINDOW_TEST_H_
