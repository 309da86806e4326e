// The main window itself under the real dialog manager: a run that scores,
// the handle name kept in the profile by Enter and not by Esc, the About
// item of the window menu, and sending the result to the shell's opener.
// Each window is driven by a script of steps checked on a timer: a step acts
// (posts the messages a user's input would make) once its condition holds,
// so nothing waits a fixed time.
// <windows.h> first: the profile header then keeps its own WriteProfileString.
#include "platform/os_win32.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/kelvrane_dlg.h"
#include "app/resource.h"
#include "app/templates.h"
#include "bench/kernel_path.h"
#include "common/messages.h"
#include "common/profile.h"
#include "common/utf.h"
#include "common/version.h"
#include "platform/dialog_win32.h"
#include "platform/message_box.h"
#include "platform/url_opener.h"
#include "publish/result_url.h"
#include "tests/app/fake_machine.h"
#include "tests/platform/captured_services.h"

namespace kelvrane {
namespace {

namespace fs = std::filesystem;

struct Step {
  const char* name;
  std::function<bool()> ready;  // empty: at once
  std::function<void()> act;
};

// Runs `steps` in order on a 20 ms timer of `window`, whichever modal loop
// is delivering messages; fails and ends every window of the thread if the
// script has not finished within `limit_ms`.
class Script {
 public:
  Script(std::vector<Step> steps, unsigned limit_ms = 20000)
      : steps_(std::move(steps)), limit_ms_(limit_ms) {}
  ~Script() {
    if (current_ == this) current_ = nullptr;
  }
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;

  void Start(HWND window) {
    current_ = this;
    start_ms_ = GetTickCount64();
    SetTimer(window, 77, 20, &Script::Tick);
  }
  bool Finished() const { return next_ == steps_.size(); }
  const char* Pending() const { return Finished() ? "none" : steps_[next_].name; }

 private:
  static void CALLBACK Tick(HWND window, UINT, UINT_PTR, DWORD) {
    Script* script = current_;
    if (script == nullptr || script->acting_) return;
    if (script->Finished()) {
      KillTimer(window, 77);
      return;
    }
    if (GetTickCount64() - script->start_ms_ > script->limit_ms_) {
      KillTimer(window, 77);
      ADD_FAILURE() << "step \"" << script->Pending() << "\" never became ready";
      script->next_ = script->steps_.size();
      EnumThreadWindows(
          GetCurrentThreadId(),
          [](HWND hwnd, LPARAM) -> BOOL {
            EndDialog(hwnd, IDABORT);
            return TRUE;
          },
          0);
      return;
    }
    Step& step = script->steps_[script->next_];
    if (step.ready && !step.ready()) return;
    script->acting_ = true;
    ++script->next_;
    step.act();
    script->acting_ = false;
  }

  static inline Script* current_ = nullptr;
  std::vector<Step> steps_;
  unsigned limit_ms_;
  size_t next_ = 0;
  bool acting_ = false;
  ULONGLONG start_ms_ = 0;
};

// The main window, with its script started once it has initialised.
class ScriptedDialog : public CKelvraneDlg {
 public:
  using CKelvraneDlg::CKelvraneDlg;
  Script* script = nullptr;

 protected:
  bool OnInitDialog() override {
    const bool focus = CKelvraneDlg::OnInitDialog();
    if (script != nullptr) script->Start(Win32Hwnd(*this));
    return focus;
  }
};

void PostKey(HWND window, WPARAM key) {
  PostMessageW(window, WM_KEYDOWN, key, 1);
  PostMessageW(window, WM_KEYUP, key, 0xC0000001);
}

CString WindowText(HWND window) {
  wchar_t text[256] = {};
  const int length = GetWindowTextW(window, text, 256);
  return CString(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(length));
}

// A dialog window of this thread other than `main`, or null.
HWND OtherDialog(HWND main) {
  struct Search {
    HWND main;
    HWND found = nullptr;
  } search{main};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        wchar_t cls[16] = {};
        GetClassNameW(hwnd, cls, 16);
        if (hwnd != s->main && IsWindowVisible(hwnd) && std::wstring(cls) == L"#32770") {
          s->found = hwnd;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A scratch APPDATA for the profile; message boxes and opened links are
// recorded, not shown (a Yes/No box, such as sending a disturbed score, gets Yes).
class MainWindowWin32Test : public CapturedServicesTest {
 protected:
  void SetUp() override {
    CapturedServicesTest::SetUp();
    wchar_t temp[MAX_PATH + 1] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    dir_ = fs::path(temp) / (L"kelvrane-main-" + std::to_wstring(GetCurrentProcessId()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    if (const wchar_t* appdata = _wgetenv(L"APPDATA")) saved_appdata_ = appdata;
    ASSERT_EQ(_wputenv_s(L"APPDATA", dir_.c_str()), 0);
  }
  void TearDown() override {
    CapturedServicesTest::TearDown();
    _wputenv_s(L"APPDATA", saved_appdata_.c_str());
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  DialogServices Services() {
    DialogServices services;
    services.machine = &machine_;
    return services;
  }
  static CString StoredHandleName() {
    return ReadProfileString(ProfileFilePath(), kProfileSection, kProfileHandleNameKey, u"<none>");
  }

  FakeMachine machine_;
  fs::path dir_;
  std::wstring saved_appdata_;
};

TEST_F(MainWindowWin32Test, EnterSavesTheHandleNameToTheProfileEscDoesNot) {
  struct Case {
    const char* how;
    WPARAM key;
    int result;
    CString stored_after;
  };
  const Case cases[] = {{"Enter", VK_RETURN, IDOK, u"太郎ﾀﾛｳ"},
                        {"Esc", VK_ESCAPE, IDCANCEL, u"before"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    ASSERT_TRUE(
        WriteProfileString(ProfileFilePath(), kProfileSection, kProfileHandleNameKey, u"before"));
    auto dialog = std::make_unique<ScriptedDialog>(nullptr, Services());
    Script script({{"type and press the key", {}, [&] {
                      EXPECT_EQ(dialog->GetDlgItemText(IDC_HANDLE_NAME), u"before");
                      dialog->SetDlgItemText(IDC_HANDLE_NAME, u"太郎ﾀﾛｳ");
                      PostKey(Win32DlgItem(*dialog, IDC_HANDLE_NAME), c.key);
                    }}});
    dialog->script = &script;
    EXPECT_EQ(dialog->DoModal(), c.result);
    EXPECT_TRUE(script.Finished());
    dialog.reset();
    EXPECT_EQ(StoredHandleName(), c.stored_after);
    EXPECT_TRUE(messages_.empty());
    // In the user's own folder, in UTF-8.
    std::ifstream in(dir_ / L"kelvrane" / L"kelvrane.INI", std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(text.find("HandleName=" + ToUtf8(c.stored_after) + "\n"), std::string::npos) << text;
  }
}

// The system sets the low four bits of a window menu command as it likes.
TEST_F(MainWindowWin32Test, AboutItemOfTheWindowMenuOpensTheAboutWindow) {
  auto dialog = std::make_unique<ScriptedDialog>(nullptr, Services());
  CString about_caption;
  HWND main = nullptr;
  Script script({
      {"choose the menu item",
       {},
       [&] {
         main = Win32Hwnd(*dialog);
         HMENU menu = GetSystemMenu(main, FALSE);
         wchar_t text[64] = {};
         EXPECT_GT(GetMenuStringW(menu, IDM_ABOUTBOX, text, 64, MF_BYCOMMAND), 0);
         PostMessageW(main, WM_SYSCOMMAND, IDM_ABOUTBOX | 3, 0);
       }},
      {"About window shown", [&] { return OtherDialog(main) != nullptr; },
       [&] {
         HWND about = OtherDialog(main);
         about_caption = WindowText(about);
         EXPECT_FALSE(IsWindowEnabled(main));  // modal over the main window
         PostKey(about, VK_RETURN);
       }},
      {"About window closed", [&] { return OtherDialog(main) == nullptr; },
       [&] {
         EXPECT_TRUE(IsWindowEnabled(main));
         PostKey(main, VK_ESCAPE);
       }},
  });
  dialog->script = &script;
  EXPECT_EQ(dialog->DoModal(), IDCANCEL);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(about_caption, AboutDialogTemplate().caption);
}

// The one real run here (about three seconds), started by a click on its
// button, then the result sent by another.
TEST_F(MainWindowWin32Test, RunScoresAndSendHandsTheEncodedUrlToTheShell) {
  auto dialog = std::make_unique<ScriptedDialog>(nullptr, Services());
  CString clock;
  Script script({
      {"start a run",
       {},
       [&] {
         EXPECT_EQ(dialog->GetDlgItemText(IDC_SCORE), u"?");
         dialog->SetDlgItemText(IDC_THREADS, u"1");
         dialog->SetDlgItemText(IDC_HANDLE_NAME, u"Taro+ハナコ");
         PostMessageW(Win32DlgItem(*dialog, IDC_BENCHMARK_START), BM_CLICK, 0, 0);
       }},
      {"score shown", [&] { return dialog->m_nScore >= 0 && !dialog->IsInputBlocked(); },
       [&] {
         const CString score = dialog->GetDlgItemText(IDC_SCORE);
         EXPECT_EQ(score, DescribeScore(dialog->m_nScore, dialog->m_run.LastReport()).text);
         ASSERT_FALSE(score.empty());
         for (char16_t c : score.substr(0, score.find(u' ')))
           EXPECT_TRUE(std::iswdigit(c)) << ToUtf8(score);
         clock = dialog->GetDlgItemText(IDC_CLOCK);
         PostMessageW(Win32DlgItem(*dialog, IDC_SEND_RESULT), BM_CLICK, 0, 0);
       }},
      {"sent", [&] { return !urls_.empty(); },
       [&] { PostMessageW(Win32DlgItem(*dialog, IDCANCEL), BM_CLICK, 0, 0); }},
  });
  dialog->script = &script;
  EXPECT_EQ(dialog->DoModal(), IDCANCEL);
  ASSERT_TRUE(script.Finished());
  const RunReport& report = dialog->m_run.LastReport();
  EXPECT_EQ(messages_,
            report.disturbed ? std::vector<CString>{kMsgSendDisturbed} : std::vector<CString>{});
  EXPECT_GT(dialog->m_nScore, 0);
  // The clock as the run measured it.
  ASSERT_EQ(clock.size(), 8u);
  EXPECT_EQ(clock.substr(1, 1) + clock.substr(5), u".GHz") << ToUtf8(clock);

  ResultNumbers numbers;
  numbers.score = dialog->m_nScore;
  numbers.processors = 4;
  numbers.threads = 1;
  CString expected;
  const MeasurementFacts facts{kProgramVersion,  kWorkloadRevision, ActiveKernelName(),
                               report.disturbed, report.spread,     false};
  ASSERT_TRUE(BuildSubmissionUrl(u"Taro+ハナコ", u"Quad+ CPU!", u"Example OS", clock, numbers,
                                 facts, &expected)
                  .ok());
  ASSERT_EQ(urls_.size(), 1u);
  EXPECT_EQ(urls_[0], WidenLatin1(EncodeUrlForHandOver(expected)));
  EXPECT_NE(urls_[0].find(u"HANDLE=Taro!%E3%83%8F%E3%83%8A%E3%82%B3&CPU=Quad!%20CPU%20&"),
            CString::npos)
      << ToUtf8(urls_[0]);
  dialog.reset();
  EXPECT_EQ(StoredHandleName(), u"Taro+ハナコ");  // the send's exchange is what is kept
}

// Every one-line text fits its control in the font really used, values
// included; the score's tool sees the mouse; the window opens in the middle
// of the work area.
TEST_F(MainWindowWin32Test, TextsFitTheirControlsAndTheWindowIsCentred) {
  auto dialog = std::make_unique<ScriptedDialog>(nullptr, Services());
  Script script(
      {{"measure", {}, [&] {
          HWND main = Win32Hwnd(*dialog);
          dialog->SetDlgItemText(IDC_CLOCK, u"12.098GHz");
          dialog->SetDlgItemText(IDC_SCORE, u"123456 ※");
          dialog->SetDlgItemToolTip(IDC_SCORE, u"tip");
          EXPECT_NE(GetWindowLongPtrW(Win32DlgItem(*dialog, IDC_SCORE), GWL_STYLE) & SS_NOTIFY, 0);
          for (HWND item = GetWindow(main, GW_CHILD); item; item = GetWindow(item, GW_HWNDNEXT)) {
            wchar_t cls[16] = {};
            GetClassNameW(item, cls, 16);
            const CString text = WindowText(item);
            if (std::wstring(cls) != L"Static" || text.empty()) continue;
            SCOPED_TRACE(ToUtf8(text));
            HDC dc = GetDC(item);
            SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(item, WM_GETFONT, 0, 0)));
            SIZE size{};
            GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(text.c_str()),
                                  static_cast<int>(text.size()), &size);
            ReleaseDC(item, dc);
            RECT client{};
            GetClientRect(item, &client);
            EXPECT_LE(size.cx, client.right) << "cut";
          }
          RECT window{};
          GetWindowRect(main, &window);
          MONITORINFO monitor{};
          monitor.cbSize = sizeof(monitor);
          GetMonitorInfoW(MonitorFromWindow(main, MONITOR_DEFAULTTONEAREST), &monitor);
          EXPECT_NEAR(window.left + window.right, monitor.rcWork.left + monitor.rcWork.right, 2);
          EXPECT_NEAR(window.top + window.bottom, monitor.rcWork.top + monitor.rcWork.bottom, 2);
          PostKey(main, VK_ESCAPE);
        }}});
  dialog->script = &script;
  EXPECT_EQ(dialog->DoModal(), IDCANCEL);
  EXPECT_TRUE(script.Finished());
}

// A name taken over from where an earlier version kept it came in that
// file's encoding, right or wrong: closing writes nothing, a change does.
TEST_F(MainWindowWin32Test, NameTakenOverIsWrittenOnlyOnceChanged) {
  wchar_t windows[MAX_PATH + 1] = {};
  ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH + 1), 0u);
  const fs::path earlier = fs::path(windows) / L"kelvrane.INI";
  ASSERT_FALSE(fs::exists(earlier)) << "a real earlier profile is in the way";
  std::ofstream(earlier, std::ios::binary) << "[Kelvrane]\r\nHandleName=old\r\n";
  const fs::path profile = dir_ / L"kelvrane" / L"kelvrane.INI";
  struct Case {
    const char* how;
    const char16_t* typed;  // null: left as it is
    WPARAM key;
    bool written;
  };
  const Case cases[] = {{"Enter, unchanged", nullptr, VK_RETURN, false},
                        {"Esc", nullptr, VK_ESCAPE, false},
                        {"Enter, changed", u"new", VK_RETURN, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    auto dialog = std::make_unique<ScriptedDialog>(nullptr, Services());
    Script script({{"close", {}, [&] {
                      EXPECT_EQ(dialog->GetDlgItemText(IDC_HANDLE_NAME), u"old");
                      if (c.typed) dialog->SetDlgItemText(IDC_HANDLE_NAME, c.typed);
                      PostKey(Win32DlgItem(*dialog, IDC_HANDLE_NAME), c.key);
                    }}});
    dialog->script = &script;
    dialog->DoModal();
    dialog.reset();
    EXPECT_EQ(fs::exists(profile), c.written);
  }
  EXPECT_EQ(StoredHandleName(), u"new");
  fs::remove(earlier);
}

}  // namespace
}  // namespace kelvrane
