/*
 * Checks how values pass between the members of a TestDialog and its two edit boxes. The table and
 * length tests fill one side, call UpdateData (true for boxes to members, false for members to
 * boxes) and compare both sides with the messages the fixture recorded. The typing test sends keys
 * to a shown window instead, to see what the text box accepts.
 */
#include "platform/data_exchange.h"
#include "platform/dialog_qt.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "common/messages.h"
#include "platform/message_box.h"
#include "tests/platform/test_dialog.h"
#include "tests/platform/window_test.h"

namespace kelvrane {
namespace {

class DataExchangeTest : public WindowTest {
 protected:
  QLineEdit* Edit(int id) { return static_cast<QLineEdit*>(QtDlgItem(dialog_, id)); }

  TestDialog dialog_;
};

TEST_F(DataExchangeTest, FirstRefusalEndsTheExchange) {
  struct Case {
    const char* number;
    const char* text;
    CString message;  // empty: accepted
    int32_t number_after;
    CString text_after;
    int focused;
  };
  // The exchange runs number, range, text, length and stops at the first refusal. For "0" the
  // number is stored before the range check refuses it, so m_nNumber ends as 0 while "xyz" never
  // reaches m_strText.
  const Case cases[] = {
      {"12", "abc", u"", 12, u"abc", 0},
      {"abc", "xyz", kMsgEnterInteger, 5, u"start",
       kNumberBox},  // conversion refused: field unchanged
      {"", "xyz", kMsgEnterInteger, 5, u"start", kNumberBox},
      {"0", "xyz", u"1 から 1024 までの整数を入力してください。", 0, u"start",
       kNumberBox},  // value stays
      {"1025", "xyz", u"1 から 1024 までの整数を入力してください。", 1025, u"start", kNumberBox},
      {"1024", "", u"", 1024, u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.number << " / " << c.text);
    // One dialog serves all the rows and a refused exchange can leave a value behind, such as
    // 1025, so members and messages are reset for each row.
    dialog_.m_nNumber = 5;
    dialog_.m_strText = u"start";
    messages_.clear();
    Edit(kNumberBox)->setText(c.number);
    Edit(kTextBox)->setText(c.text);
    EXPECT_EQ(dialog_.UpdateData(true), c.message.empty());
    if (c.message.empty()) {
      EXPECT_TRUE(messages_.empty());
    } else {
      ASSERT_EQ(messages_.size(), 1u);
      EXPECT_EQ(messages_[0], c.message);
    }
    EXPECT_EQ(dialog_.m_nNumber, c.number_after);
    EXPECT_EQ(dialog_.m_strText, c.text_after);
    // The boxes keep what was typed.
    EXPECT_EQ(Edit(kNumberBox)->text(), c.number);
    EXPECT_EQ(Edit(kTextBox)->text(), c.text);
  }
}

TEST_F(DataExchangeTest, TooLongTextIsRefusedAndKeptInItsField) {
  dialog_.m_strText = u"0123456789";  // longer than 8, shown in full
  ASSERT_TRUE(dialog_.UpdateData(false));
  EXPECT_EQ(Edit(kTextBox)->text(), "0123456789");
  EXPECT_EQ(Edit(kNumberBox)->text(), "5");
  // The number 5 passes its checks first, so the single message comes from the ten characters in
  // the text box.
  EXPECT_FALSE(dialog_.UpdateData(true));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], u"8 文字以内で入力してください。");
  EXPECT_EQ(dialog_.m_strText, u"0123456789");
}

TEST_F(DataExchangeTest, LimitRestrainsTypingButNeverCutsALongerText) {
  QtWindow(dialog_)->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(QtWindow(dialog_)));
  QLineEdit* edit = Edit(kTextBox);
  dialog_.m_strText = u"0123456789";
  dialog_.UpdateData(false);
  edit->setFocus();
  // The cursor goes to the end with nothing selected, because typing would replace a selection.
  edit->end(false);
  QTest::keyClicks(edit, "ab");
  EXPECT_EQ(edit->text(), "0123456789");  // nothing more can be typed
  // Ten characters less three leave seven, one below the limit, so just the first of the three
  // committed characters fits.
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), "0123456");
  TypeText(edit, QString::fromUtf16(u"あいう"));
  EXPECT_EQ(edit->text(), QString::fromUtf16(u"0123456あ"));  // up to 8 code units
  edit->clear();
  QTest::keyClicks(edit, "abcdefghijk");
  EXPECT_EQ(edit->text(), "abcdefgh");
}

}  // namespace
}  // namespace kelvrane
