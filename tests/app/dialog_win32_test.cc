// The Win32 dialog backend under the real dialog manager (what every backend
// does is tests/platform/dialog_contract_test.cc): templates to pixels, the
// text limit, the system's window menu, input dropped during a block,
// owner-drawn links,
// the drag icon and the shell hand-over's refusals. Each dialog is driven by
// messages posted when it initialises, which its modal loop delivers as it
// would the user's.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/about_dlg.h"
#include "app/resource.h"
#include "app/templates.h"
#include "platform/app_object.h"
#include "platform/data_exchange.h"
#include "platform/dialog_win32.h"
#include "platform/message_box.h"
#include "platform/text_fit.h"
#include "platform/url_opener.h"
#include "tests/platform/captured_services.h"
#include "tests/platform/test_dialog.h"

namespace kelvrane {
namespace {

// Runs `on_init` once the window and its controls exist (before it shows).
template <typename Base>
class Driven : public Base {
 public:
  using Base::Base;
  std::function<void(Driven&)> on_init;

 protected:
  bool OnInitDialog() override {
    const bool focus = Base::OnInitDialog();
    if (on_init) on_init(*this);
    return focus;
  }
};

void PostKey(HWND window, WPARAM key) {
  PostMessageW(window, WM_KEYDOWN, key, 1);
  PostMessageW(window, WM_KEYUP, key, 0xC0000001);
}

using Win32DialogTest = CapturedServicesTest;

RECT ClientRectOf(HWND dialog, HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST_F(Win32DialogTest, TemplatesBecomePixelsInTheirFontsBaseUnits) {
  Driven<CDialog> dialog(MainDialogTemplate());
  dialog.on_init = [](Driven<CDialog>& d) {
    HWND hwnd = Win32Hwnd(d);
    RECT units = {0, 0, 4, 8};
    ASSERT_TRUE(MapDialogRect(hwnd, &units));
    // IPAPGothic stands in for the template's font at 96 dpi.
    EXPECT_EQ(units.right, 7);
    EXPECT_EQ(units.bottom, 13);
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, MulDiv(297, 7, 4));
    EXPECT_EQ(client.bottom, MulDiv(109, 13, 8));
    for (const ControlTemplate& control : MainDialogTemplate().controls) {
      if (control.id == -1) continue;
      SCOPED_TRACE(control.id);
      HWND item = Win32DlgItem(d, control.id);
      ASSERT_NE(item, nullptr);
      const RECT r = ClientRectOf(hwnd, item);
      EXPECT_EQ(r.left, MulDiv(control.x, 7, 4));
      EXPECT_EQ(r.top, MulDiv(control.y, 13, 8));
      // A text wider than its box widens it into the room beside it.
      if (control.kind == ControlKind::kStaticText) {
        EXPECT_GE(r.right - r.left, MulDiv(control.cx, 7, 4));
      } else {
        EXPECT_EQ(r.right - r.left, MulDiv(control.cx, 7, 4));
      }
      EXPECT_EQ(r.bottom - r.top, MulDiv(control.cy, 13, 8));
    }
    d.EndDialog(IDCANCEL);
  };
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(Win32DialogTest, TextLimitRestrainsTypingOnly) {
  Driven<TestDialog> dialog;
  dialog.on_init = [](Driven<TestDialog>& d) {
    // The exchange to the controls set the limit of the text box to 8.
    EXPECT_EQ(SendMessageW(Win32DlgItem(d, kTextBox), EM_GETLIMITTEXT, 0, 0), 8);
    d.SetDlgItemText(kTextBox, u"0123456789");
    EXPECT_EQ(d.GetDlgItemText(kTextBox), u"0123456789");
    d.EndDialog(IDCANCEL);
  };
  dialog.DoModal();
}

TEST_F(Win32DialogTest, WindowMenuItemReachesOnSysCommandWithItsLowBits) {
  Driven<TestDialog> dialog;
  dialog.on_init = [](Driven<TestDialog>& d) {
    d.AppendSystemMenuSeparator();
    d.AppendSystemMenuItem(16, u"ﾊﾞｰｼﾞｮﾝ情報(Kelvrane) (&A)...");
    HMENU menu = GetSystemMenu(Win32Hwnd(d), FALSE);
    wchar_t text[64] = {};
    EXPECT_GT(GetMenuStringW(menu, 16, text, 64, MF_BYCOMMAND), 0);
    // The system adds its own bits to the low four.
    PostMessageW(Win32Hwnd(d), WM_SYSCOMMAND, 16 | 3, 0);
    PostMessageW(Win32Hwnd(d), WM_SYSCOMMAND, SC_CLOSE, 0);
  };
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  ASSERT_EQ(dialog.sys_commands.size(), 2u);
  EXPECT_EQ(dialog.sys_commands[0], 19u);
  EXPECT_EQ(dialog.sys_commands[1], SC_CLOSE);
}

TEST_F(Win32DialogTest, InputDuringABlockIsDroppedAndPaintingGoesOn) {
  Driven<TestDialog> dialog;
  std::vector<int> results;
  dialog.on_init = [&](Driven<TestDialog>& d) {
    {
      CInputBlock block(&d);
      PostKey(Win32DlgItem(d, kTextBox), VK_ESCAPE);
      PostMessageW(Win32Hwnd(d), WM_SYSCOMMAND, SC_CLOSE, 0);
      d.SendCommand(IDCANCEL);
      CInputBlock::KeepPainting();
      RunWhenInputAllowed([&] { results.push_back(1); });
      EXPECT_TRUE(results.empty());
    }
    // The waiting task runs from the event loop once the block has ended.
    EXPECT_TRUE(results.empty());
    CInputBlock::KeepPainting();
    EXPECT_EQ(results.size(), 1u);
    d.EndDialog(IDOK);
  };
  EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(Win32DialogTest, AboutWindowDrawsItsLinksAndOffersTheDragIcon) {
  // Ends the window with Enter once both links have been drawn.
  struct Recorder : public CAboutDlg {
    std::vector<int> drawn;
    void OnDrawItem(int id, const DRAWITEMSTRUCT& item) override {
      drawn.push_back(id);
      EXPECT_EQ(item.hDC->LogPixelsY(), 96);
      CAboutDlg::OnDrawItem(id, item);
      if (std::find(drawn.begin(), drawn.end(), IDC_WEB_LINK) != drawn.end() &&
          std::find(drawn.begin(), drawn.end(), IDC_MAIL_LINK) != drawn.end()) {
        PostKey(Win32Hwnd(*this), VK_RETURN);
      }
    }
  };
  Driven<Recorder> about;
  about.on_init = [](Driven<Recorder>& d) {
    HICON icon = LoadIconResource(IDR_MAINFRAME);
    ASSERT_NE(icon, nullptr);
    d.SetIcon(icon);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(Win32Hwnd(d), WM_QUERYDRAGICON, 0, 0)), icon);
    EXPECT_EQ(d.GetDlgItemText(IDC_WEB_LINK), AboutWebAddress());
    // Never drawn: the test fails instead of hanging.
    SetTimer(Win32Hwnd(d), 1, 10000,
             [](HWND hwnd, UINT, UINT_PTR, DWORD) { ::EndDialog(hwnd, IDABORT); });
  };
  EXPECT_EQ(about.DoModal(), IDOK);
  EXPECT_NE(std::find(about.drawn.begin(), about.drawn.end(), IDC_WEB_LINK), about.drawn.end());
  EXPECT_NE(std::find(about.drawn.begin(), about.drawn.end(), IDC_MAIL_LINK), about.drawn.end());
}

TEST_F(Win32DialogTest, StringResourceOfTheAboutItem) {
  wchar_t text[64] = {};
  const int length = LoadStringW(GetModuleHandleW(nullptr), IDS_ABOUTBOX, text, 64);
  EXPECT_EQ(CString(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(length)),
            LoadStringResource(IDS_ABOUTBOX));
}

// The texts' arithmetic: a text grows to the right first, then to the left.
TEST(TextFitTest, SpansGrowIntoTheFreeRoomBesideThem) {
  struct Case {
    const char* label;
    TextSpan span;
    int needed, left_limit, right_limit;
    TextSpan expected;
  };
  const Case cases[] = {
      {"fits already", {10, 60}, 40, 2, 100, {10, 60}},
      {"grows right", {10, 60}, 70, 2, 100, {10, 80}},
      {"grows right, then left", {10, 60}, 95, 2, 100, {5, 100}},
      {"takes all the room there is", {10, 60}, 200, 2, 100, {2, 100}},
      {"never shrinks", {10, 60}, 200, 20, 40, {10, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(FitSpanToText(c.span, c.needed, c.left_limit, c.right_limit), c.expected);
  }
}

TEST(TextFitTest, MissingTemplateFaceFallsBackToAJapaneseFaceEveryWindowsHas) {
  struct Case {
    const char* label;
    std::vector<std::u16string> installed;
    std::u16string expected;
  };
  const Case cases[] = {
      {"template face installed", {u"ＭＳ Ｐゴシック", u"Meiryo UI"}, u"ＭＳ Ｐゴシック"},
      {"Meiryo UI first", {u"Meiryo UI", u"Yu Gothic UI"}, u"Meiryo UI"},
      {"then Yu Gothic UI", {u"Yu Gothic UI"}, u"Yu Gothic UI"},
      {"none: the template's after all", {}, u"ＭＳ Ｐゴシック"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const char16_t* face = ChooseDialogFace(u"ＭＳ Ｐゴシック", [&](std::u16string_view name) {
      return std::find(c.installed.begin(), c.installed.end(), name) != c.installed.end();
    });
    EXPECT_EQ(std::u16string(face), c.expected);
  }
}

TEST(Win32UrlOpenerTest, OnlyWebAndMailLinksGoToTheShell) {
  for (const char16_t* url : {u"C:\\Windows\\notepad.exe", u"file:///C:/Windows/notepad.exe",
                              u"notepad", u"javascript:alert(1)"}) {
    SCOPED_TRACE(testing::Message() << std::u16string(url).size());
    std::vector<bool> outcome;
    OpenUrl(url, [&](bool opened) { outcome.push_back(opened); });
    ASSERT_EQ(outcome.size(), 1u);
    EXPECT_FALSE(outcome[0]);
  }
}

}  // namespace
}  // namespace kelvrane

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  kelvrane::InitPlatform();
  return RUN_ALL_TESTS();
}
