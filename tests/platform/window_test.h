// What the window tests share: captured message boxes and opened URLs (with a
// desktop that can be told to fail), and running a modal window with a
// script.
#ifndef KELVRANE_TESTS_PLATFORM_WINDOW_TEST_H_
#define KELVRANE_TESTS_PLATFORM_WINDOW_TEST_H_

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include "platform/dialog_qt.h"
#include "platform/message_box.h"
#include "platform/url_opener.h"

namespace kelvrane {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_box_ = SetMessageBoxHandler([this](const CString& text, unsigned type) {
      messages_.push_back(text);
      return (type & 0xF) == MB_YESNO ? question_answer_ : IDOK;
    });
    previous_opener_ = SetUrlOpener([this](const CString& url) {
      urls_.push_back(url);
      return opener_succeeds_;
    });
  }
  void TearDown() override {
    SetMessageBoxHandler(previous_box_);
    SetUrlOpener(previous_opener_);
  }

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

  std::vector<CString> messages_;
  std::vector<CString> urls_;
  bool opener_succeeds_ = true;  // what the fake desktop answers
  int question_answer_ = IDYES;  // the user's answer to a Yes/No box

 private:
  MessageBoxHandler previous_box_;
  UrlOpener previous_opener_;
};

}  // namespace kelvrane

#endif  // KELVRANE_TESTS_PLATFORM_WINDOW_TEST_H_
