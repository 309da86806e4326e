/*
 * Drives real Qt dialogs with key, menu and close events and checks which commands reach them,
 * what DoModal returns and which values are saved. The dialog tests hand RunModal a script that
 * runs inside the modal loop; results are compared after the loop has ended. The remaining tests
 * cover the wait cursor and the replaceable URL and message box handlers, which are program-wide
 * and so have to be put back.
 */
#include "platform/dialog_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/message_box.h"
#include "platform/url_opener.h"
#include "platform/wait_cursor.h"
#include "tests/platform/test_dialog.h"
#include "tests/platform/window_test.h"

namespace kelvrane {
namespace {

using DialogTest = WindowTest;

TEST_F(DialogTest, EnterIsTheOkCommandAndValidatesFirst) {
  TestDialog dialog;
  const int result = RunModal(dialog, [&] {
    auto* number = static_cast<QLineEdit*>(QtDlgItem(dialog, kNumberBox));
    EXPECT_EQ(QtWindow(dialog)->focusWidget(), number);  // the first tab stop
    // Selecting first makes the typed digit replace the initial 5. Added to it, the 0 would give
    // 50 or 05, both within 1 to 1024, and nothing would be refused.
    number->selectAll();
    QTest::keyClicks(number, "0");
    QTest::keyClick(number, Qt::Key_Return);
    EXPECT_TRUE(dialog.IsWindowVisible());  // refused: still open
    EXPECT_EQ(messages_.size(), 1u);
    number->selectAll();
    QTest::keyClicks(number, "7");
    // The keypad's Enter is a different key code from Return, so this covers the second way to
    // confirm.
    QTest::keyClick(number, Qt::Key_Enter, Qt::KeypadModifier);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(dialog.m_nNumber, 7);
  // TestDialog records a command before the base class handles it, so the refused Enter counts as
  // well as the accepted one.
  EXPECT_EQ(dialog.commands, (std::vector<int>{IDOK, IDOK}));
}

TEST_F(DialogTest, EnterOnAFocusedButtonClicksThatButton) {
  TestDialog dialog;
  RunModal(dialog, [&] {
    QWidget* button = QtDlgItem(dialog, kButton);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_TRUE(dialog.IsWindowVisible());
  });
  // No IDOK appears, since the focused button takes the key itself. The script leaves the dialog
  // open, and RunModal then ends it with -1.
  EXPECT_EQ(dialog.commands, (std::vector<int>{kButton}));
}

TEST_F(DialogTest, EscapeAndCloseBoxCancelWithoutTakingValues) {
  for (bool use_close_box : {false, true}) {
    SCOPED_TRACE(use_close_box ? "close box" : "Esc");
    TestDialog dialog;
    const int result = RunModal(dialog, [&] {
      auto* text = static_cast<QLineEdit*>(QtDlgItem(dialog, kTextBox));
      text->setFocus();
      QTest::keyClicks(text, "typed");
      if (use_close_box) {
        QtWindow(dialog)->close();
      } else {
        QTest::keyClick(text, Qt::Key_Escape);
      }
    });
    EXPECT_EQ(result, IDCANCEL);
    // The typed text was in the box when the dialog ended, so an unchanged member shows that
    // cancelling did no exchange.
    EXPECT_EQ(dialog.m_strText, u"start");
  }
}

TEST_F(DialogTest, BlockedDialogRunsNoCommandAndDoesNotClose) {
  TestDialog dialog;
  const int result = RunModal(dialog, [&] {
    dialog.SetInputBlocked(true);
    QtWindow(dialog)->close();
    dialog.SendCommand(IDCANCEL);
    QtWindow(dialog)->ShowSystemMenu(QtWindow(dialog)->mapToGlobal(QPoint(5, 5)));
    EXPECT_TRUE(dialog.IsWindowVisible());
    EXPECT_FALSE(QtWindow(dialog)->SystemMenu()->isVisible());
    dialog.SetInputBlocked(false);
    dialog.SendCommand(IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  // The single entry is the command sent after unblocking: while blocked, neither the close box
  // nor SendCommand got as far as OnCommand.
  EXPECT_EQ(dialog.commands, (std::vector<int>{IDCANCEL}));
}

TEST_F(DialogTest, WindowMenuOpensOnRightClickAndDispatchesItsItems) {
  TestDialog dialog;
  dialog.AppendSystemMenuSeparator();
  dialog.AppendSystemMenuItem(0x10, u"About (&A)...");
  const int result = RunModal(dialog, [&] {
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 3),
                            QtWindow(dialog)->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(QtWindow(dialog), &event);
    QMenu* menu = QtWindow(dialog)->SystemMenu();
    // A failed ASSERT leaves just this lambda; RunModal still ends the dialog afterwards, so the
    // test cannot hang in the modal loop.
    ASSERT_TRUE(menu->isVisible());
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->data().toUInt(), SC_CLOSE);
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), "About (&A)...");
    menu->hide();
    // Triggering an action works without the menu on screen. The added item must leave the dialog
    // open, so it comes before Close, which ends it.
    actions[2]->trigger();
    EXPECT_TRUE(dialog.IsWindowVisible());
    actions[0]->trigger();  // Close: the cancel command
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(dialog.sys_commands, (std::vector<unsigned>{0x10, SC_CLOSE}));
  EXPECT_EQ(dialog.commands, (std::vector<int>{IDCANCEL}));
}

TEST_F(DialogTest, ShiftF10OpensTheWindowMenu) {
  TestDialog dialog;
  RunModal(dialog, [&] {
    // The key goes to the edit box rather than the window, as it would for a user who is in the
    // middle of typing.
    QTest::keyClick(QtDlgItem(dialog, kNumberBox), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(QtWindow(dialog)->SystemMenu()->isVisible());
    QtWindow(dialog)->SystemMenu()->hide();
  });
}

TEST(WaitCursorTest, ShowsForItsLifetimeAndNests) {
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  {
    CWaitCursor outer;
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    { CWaitCursor inner; }
    // The end of the inner object must take away its own cursor and leave the outer one in force.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(ReplaceableServicesTest, HandlersAreReplacedAndRestored) {
  std::vector<CString> opened;
  // The handler refers to locals of this test, so the previous one has to be back in place before
  // they go out of scope.
  const UrlOpener previous_opener = SetUrlOpener([&](const CString& url) {
    opened.push_back(url);
    return true;
  });
  bool answer = false;
  OpenUrl(u"http://example.org/", [&](bool opened_it) { answer = opened_it; });
  // Read straight after the call: with no input block in force, the answer arrives before OpenUrl
  // returns.
  EXPECT_TRUE(answer);
  EXPECT_EQ(opened, (std::vector<CString>{u"http://example.org/"}));
  const UrlOpener mine = SetUrlOpener(previous_opener);
  // Setting an opener hands back the one it replaces, here the lambda above, so it cannot be
  // empty.
  EXPECT_TRUE(static_cast<bool>(mine));

  int shown = 0;
  const MessageBoxHandler previous_box = SetMessageBoxHandler([&](const CString&, unsigned) {
    ++shown;
    return IDOK;
  });
  EXPECT_EQ(AfxMessageBox(u"x"), IDOK);
  EXPECT_EQ(shown, 1);
  SetMessageBoxHandler(previous_box);
}

}  // namespace
}  // namespace kelvrane
