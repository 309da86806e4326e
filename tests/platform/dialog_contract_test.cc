// What every backend's dialog does, run on each of them: data exchange on
// Enter and none on Esc or the close box, refused values, a blocked dialog,
// the window menu, and input blocks with the tasks that wait for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data_exchange.h"
#include "platform/dialog.h"
#include "platform/message_box.h"
#include "tests/platform/captured_services.h"
#include "tests/platform/dialog_driver.h"
#include "tests/platform/test_dialog.h"

namespace kelvrane {
namespace {

using DialogContractTest = CapturedServicesTest;

TEST_F(DialogContractTest, EnterSavesTheFieldsEscAndTheCloseBoxDoNot) {
  struct Case {
    const char* how;
    int result;
    const char16_t* text_after;
  };
  const Case cases[] = {
      {"Enter", IDOK, u"名前"}, {"Esc", IDCANCEL, u"start"}, {"close box", IDCANCEL, u"start"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    TestDialog dialog;
    const int result = RunModalWith(dialog, [&] {
      EXPECT_EQ(dialog.GetDlgItemText(kTextBox), u"start");  // the fields went into the controls
      EXPECT_EQ(FocusedControl(dialog), kNumberBox);         // the first tab stop
      dialog.SetDlgItemText(kTextBox, u"名前");
      if (c.how == std::string("close box")) {
        ClickCloseBox(dialog);
      } else {
        PressKey(dialog, kTextBox, c.result == IDOK ? Key::kEnter : Key::kEscape);
      }
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(dialog.m_strText, c.text_after);
    EXPECT_TRUE(messages_.empty());
  }
}

TEST_F(DialogContractTest, RefusedValuesKeepTheDialogOpenWithTheFocusOnTheBox) {
  struct Case {
    const char16_t* number;
    const char16_t* text;
    int box;
  };
  const Case cases[] = {
      {u"abc", u"ok", kNumberBox},     // not an integer
      {u"2000", u"ok", kNumberBox},    // out of range
      {u"3", u"123456789", kTextBox},  // longer than 8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.box);
    messages_.clear();
    TestDialog dialog;
    RunModalWith(dialog, [&] {
      dialog.SetDlgItemText(kNumberBox, c.number);
      dialog.SetDlgItemText(kTextBox, c.text);
      PressKey(dialog, kTextBox, Key::kEnter);
      EXPECT_TRUE(dialog.IsWindowVisible());
      EXPECT_EQ(FocusedControl(dialog), c.box);
      dialog.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(messages_.size(), 1u);
  }
}

TEST_F(DialogContractTest, BlockedDialogRunsNoCommandAndDoesNotClose) {
  TestDialog dialog;
  const int result = RunModalWith(dialog, [&] {
    dialog.SetInputBlocked(true);
    ClickCloseBox(dialog);
    dialog.SendCommand(IDCANCEL);
    dialog.SendSysCommand(SC_CLOSE);
    EXPECT_TRUE(dialog.IsWindowVisible());
    dialog.SetInputBlocked(false);
    dialog.SendCommand(IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(dialog.commands, (std::vector<int>{IDCANCEL}));
}

TEST_F(DialogContractTest, WindowMenuItemsReachOnSysCommandAndCloseCancels) {
  TestDialog dialog;
  dialog.AppendSystemMenuSeparator();
  dialog.AppendSystemMenuItem(0x10, u"About (&A)...");
  const int result = RunModalWith(dialog, [&] {
    dialog.SendSysCommand(0x10);
    EXPECT_TRUE(dialog.IsWindowVisible());
    dialog.SendSysCommand(SC_CLOSE);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(dialog.sys_commands, (std::vector<unsigned>{0x10, SC_CLOSE}));
  EXPECT_EQ(dialog.commands, (std::vector<int>{IDCANCEL}));
}

TEST_F(DialogContractTest, BlocksNestAndWaitingTasksRunFromTheEventLoopAfterTheOutermost) {
  TestDialog dialog;
  std::vector<int> ran;
  RunModalWith(dialog, [&] {
    RunWhenInputAllowed([&] { ran.push_back(0); });  // nothing holds the program: at once
    EXPECT_EQ(ran, (std::vector<int>{0}));
    {
      CInputBlock outer(&dialog);
      RunWhenInputAllowed([&] { ran.push_back(1); });
      {
        CInputBlock inner(&dialog);
        RunWhenInputAllowed([&] { ran.push_back(2); });
      }
      EXPECT_TRUE(dialog.IsInputBlocked());  // the outer block still holds it
      dialog.SendCommand(kButton);
      CInputBlock::KeepPainting();
      EXPECT_EQ(ran.size(), 1u);
    }
    EXPECT_FALSE(dialog.IsInputBlocked());
    EXPECT_EQ(ran.size(), 1u);  // not inside the block's end
    RunPostedTasks();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  });
  EXPECT_TRUE(dialog.commands.empty());
}

}  // namespace
}  // namespace kelvrane
