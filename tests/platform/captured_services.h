// What the window tests of either backend share: message boxes and opened
// URLs are recorded instead of shown or handed to the desktop, which can be
// told to fail, and a Yes/No box gets the answer the test chose.
#ifndef KELVRANE_TESTS_PLATFORM_CAPTURED_SERVICES_H_
#define KELVRANE_TESTS_PLATFORM_CAPTURED_SERVICES_H_

#include <gtest/gtest.h>

#include <vector>

#include "platform/message_box.h"
#include "platform/url_opener.h"

namespace kelvrane {

class CapturedServicesTest : public ::testing::Test {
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

  std::vector<CString> messages_;
  std::vector<CString> urls_;
  bool opener_succeeds_ = true;  // what the fake desktop answers
  int question_answer_ = IDYES;  // the user's answer to a Yes/No box

 private:
  MessageBoxHandler previous_box_;
  UrlOpener previous_opener_;
};

}  // namespace kelvrane

#endif  // KELVRANE_TESTS_PLATFORM_CAPTURED_SERVICES_H_
