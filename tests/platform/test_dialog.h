// A small dialog for the layer's tests on either backend: a number box, a
// text box with the exchange of the main window's rules, a push button, and a
// record of the commands it received.
#ifndef KELVRANE_TESTS_PLATFORM_TEST_DIALOG_H_
#define KELVRANE_TESTS_PLATFORM_TEST_DIALOG_H_

#include <vector>

#include "platform/data_exchange.h"
#include "platform/dialog.h"

namespace kelvrane {

inline constexpr int kNumberBox = 10;
inline constexpr int kTextBox = 11;
inline constexpr int kButton = 12;

inline constexpr ControlTemplate kTestControls[] = {
    {-1, ControlKind::kStaticText, u"Number", 4, 6, 30, 8, kStyleNone},
    {kNumberBox, ControlKind::kEdit, u"", 40, 4, 40, 14, kBorder | kTabStop},
    {kTextBox, ControlKind::kEdit, u"", 40, 22, 80, 14, kBorder | kTabStop},
    {kButton, ControlKind::kPushButton, u"Go", 40, 40, 40, 14, kTabStop},
};
inline constexpr DialogTemplate kTestTemplate = {1,   u"Test", u"ＭＳ Ｐゴシック", 9,
                                                 130, 60,      kTestControls};

class TestDialog : public CDialog {
 public:
  TestDialog() : CDialog(kTestTemplate) {}

  int32_t m_nNumber = 5;
  CString m_strText = u"start";
  std::vector<int> commands;
  std::vector<unsigned> sys_commands;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, kNumberBox, m_nNumber);
    DDV_MinMaxInt(pDX, m_nNumber, 1, 1024);
    DDX_Text(pDX, kTextBox, m_strText);
    DDV_MaxChars(pDX, m_strText, 8);
  }
  void OnCommand(int id) override {
    commands.push_back(id);
    CDialog::OnCommand(id);
  }
  void OnSysCommand(unsigned id, long param) override {
    sys_commands.push_back(id);
    CDialog::OnSysCommand(id, param);
  }
};

}  // namespace kelvrane

#endif  // KELVRANE_TESTS_PLATFORM_TEST_DIALOG_H_
