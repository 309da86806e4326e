/*
 * Implements the dialog driver with Qt: key clicks and the close request are delivered to the
 * widgets directly, while RunModalWith queues its script so that it runs inside DoModal.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "platform/dialog_qt.h"
#include "tests/platform/dialog_driver.h"

namespace kelvrane {

int RunModalWith(CDialog& dialog, std::function<void()> script) {
  // Queued before DoModal because that call returns only after the dialog has ended. The callback
  // holds its own copy of the script, and Qt drops it if the window, its context object, is
  // destroyed first.
  QTimer::singleShot(0, QtWindow(dialog), [&dialog, script] {
    EXPECT_TRUE(QTest::qWaitForWindowActive(QtWindow(dialog)));
    script();
    if (dialog.IsWindowVisible()) dialog.EndDialog(-1);
  });
  return dialog.DoModal();
}

void PressKey(CDialog& dialog, int id, Key key) {
  QTest::keyClick(QtDlgItem(dialog, id), key == Key::kEnter ? Qt::Key_Return : Qt::Key_Escape);
}

void ClickCloseBox(CDialog& dialog) { QtWindow(dialog)->close(); }

int FocusedControl(const CDialog& dialog) {
  // The window names each control it made after its id.
  const QWidget* focused = QtWindow(dialog)->focusWidget();
  // The seven letters of the prefix are cut off below, so "control10" gives 10.
  if (focused == nullptr || !focused->objectName().startsWith(QStringLiteral("control"))) return 0;
  return focused->objectName().mid(7).toInt();
}

void RunPostedTasks() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace kelvrane
