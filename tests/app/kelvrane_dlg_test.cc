#include "app/kelvrane_dlg.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <cstdio>
#include <memory>

#include "app/about_dlg.h"
#include "app/resource.h"
#include "app/templates.h"
#include "bench/thread_count.h"
#include "common/messages.h"
#include "common/profile.h"
#include "common/utf.h"
#include "common/version.h"
#include "platform/qt_text.h"
#include "publish/result_url.h"
#include "tests/platform/window_test.h"
#include "tests/platform/test_dialog.h"

namespace kelvrane {
namespace {

class FakeMachine final : public MachineProbe {
 public:
  double MeasureCpuClockMHz() override { return mhz; }
  CString GetCpuName() override { return cpu; }
  int LogicalProcessorCount() override { return processors; }
  CString GetOsName() override { return os; }

  double mhz = 3392.15;
  CString cpu = u"Quad+ CPU!";
  int processors = 4;
  CString os = u"Example OS";
};

// A launcher that can start no thread: a run fails at once.
class NoThreads final : public WorkerThreadLauncher {
 public:
  int Start(unsigned int (*)(void*), void*, Handle*) override { return 11; /* EAGAIN */ }
  void Join(Handle) override {}
};

class MainDialogTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    std::remove(ProfileFilePath().c_str());
  }

  std::unique_ptr<CKelvraneDlg> MakeDialog() {
    DialogServices services;
    services.machine = &machine_;
    if (no_threads_) services.launcher = &no_threads_launcher_;
    return std::make_unique<CKelvraneDlg>(nullptr, services);
  }

  static CString StoredHandleName() {
    return ReadProfileString(ProfileFilePath(), kProfileSection, kProfileHandleNameKey, u"<none>");
  }
  static void StoreHandleName(const CString& name) {
    ASSERT_TRUE(WriteProfileString(ProfileFilePath(), kProfileSection, kProfileHandleNameKey, name));
  }

  static QLineEdit* Edit(CKelvraneDlg& dialog, int id) { return static_cast<QLineEdit*>(dialog.GetDlgItem(id)); }
  static void Retype(CKelvraneDlg& dialog, int id, const QString& text) {
    QLineEdit* edit = Edit(dialog, id);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    TypeText(edit, text);
  }
  static void Click(CKelvraneDlg& dialog, int id) { QTest::mouseClick(dialog.GetDlgItem(id), Qt::LeftButton); }

  FakeMachine machine_;
  bool no_threads_ = false;
  NoThreads no_threads_launcher_;
};

TEST_F(MainDialogTest, FirstStartWithoutProfile) {
  auto dialog = MakeDialog();
  EXPECT_EQ(dialog->size(), QSize(520, 177));  // 297 x 109 units of 7 x 13 pixels
  EXPECT_EQ(dialog->windowTitle(), "Kelvrane Ver." KELVRANE_VERSION_SHORT);
  EXPECT_EQ(dialog->GetDlgItemText(IDC_CPU_NAME), u"スタティック");  // until initialisation
  RunModal(*dialog, [&] {
    EXPECT_EQ(Edit(*dialog, IDC_HANDLE_NAME)->text(), "nameless");
    EXPECT_EQ(Edit(*dialog, IDC_THREADS)->text(), "4");
    EXPECT_EQ(dialog->GetDlgItemText(IDC_SCORE), u"?");
    EXPECT_EQ(dialog->GetDlgItemText(IDC_CPU_NAME), u"Quad+ CPU!");
    EXPECT_EQ(dialog->GetDlgItemText(IDC_OS_NAME), u"Example OS");
    EXPECT_EQ(dialog->GetDlgItemText(IDC_CLOCK), u"3.392GHz");
    EXPECT_EQ(dialog->GetDlgItemText(IDC_PROCESSORS), u"4");
    EXPECT_EQ(dialog->focusWidget(), dialog->GetDlgItem(IDC_HANDLE_NAME));
    EXPECT_FALSE(dialog->windowIcon().isNull());
    const QList<QAction*> menu = dialog->GetSystemMenu()->actions();
    ASSERT_GE(menu.size(), 2);
    EXPECT_TRUE(menu[menu.size() - 2]->isSeparator());
    EXPECT_EQ(menu.back()->text(), QString::fromUtf16(u"ﾊﾞｰｼﾞｮﾝ情報(Kelvrane) (&A)..."));
    EXPECT_EQ(menu.back()->data().toUInt(), IDM_ABOUTBOX);
  });
  EXPECT_EQ(dialog->m_nScore, -1);
  dialog.reset();
  EXPECT_EQ(StoredHandleName(), u"nameless");
}

TEST_F(MainDialogTest, NoCycleCounterShowsZeroClock) {
  machine_.mhz = 0.0;
  auto dialog = MakeDialog();
  RunModal(*dialog, [&] { EXPECT_EQ(dialog->GetDlgItemText(IDC_CLOCK), u"0.000GHz"); });
}

TEST_F(MainDialogTest, EveryLabelHasGlyphsInTheTemplateFont) {
  auto dialog = MakeDialog();
  const QFontMetrics metrics(dialog->font());
  for (const DialogTemplate* t : {&MainDialogTemplate(), &AboutDialogTemplate()}) {
    for (const ControlTemplate& control : t->controls) {
      const QString text = QString::fromUtf16(control.text);
      for (const QChar c : text) {
        EXPECT_TRUE(metrics.inFont(c)) << text.toStdString() << ": U+" << std::hex << unsigned{c.unicode()};
      }
    }
  }
  for (const QChar c : QString::fromUtf16(LoadStringResource(IDS_ABOUTBOX).c_str())) EXPECT_TRUE(metrics.inFont(c));
}

// Each refusal of the exchange, through each command that exchanges: the
// framework's message, nothing else happens, the boxes keep what was typed.
TEST_F(MainDialogTest, RefusedInputShowsTheMessageAndDoesNothingElse) {
  const CString range = u"1 から 1024 までの整数を入力してください。";
  struct Case {
    const char* threads;
    int command;
    CString message;
    int32_t threads_after;  // m_nThreads after the refusal
  };
  const Case cases[] = {
      {"0", IDC_BENCHMARK_START, range, 0},     {"1025", IDC_SEND_RESULT, range, 1025},
      {"1025", IDOK, range, 1025},              {"four", IDC_BENCHMARK_START, kMsgEnterInteger, 4},
      {"", IDC_SEND_RESULT, kMsgEnterInteger, 4}, {"4 4", IDOK, kMsgEnterInteger, 4},
  };
  auto dialog = MakeDialog();
  RunModal(*dialog, [&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << '"' << c.threads << "\" command " << c.command);
      messages_.clear();
      dialog->m_nThreads = 4;
      Retype(*dialog, IDC_HANDLE_NAME, "Typed");
      Retype(*dialog, IDC_THREADS, c.threads);
      if (c.command == IDOK) {
        QTest::keyClick(Edit(*dialog, IDC_THREADS), Qt::Key_Return);
      } else {
        Click(*dialog, c.command);
      }
      EXPECT_EQ(messages_, std::vector<CString>{c.message});
      EXPECT_TRUE(dialog->isVisible());
      EXPECT_TRUE(urls_.empty());
      EXPECT_EQ(dialog->m_nThreads, c.threads_after);
      EXPECT_EQ(dialog->m_strHandleName, u"nameless");  // the exchange ended before it
      EXPECT_EQ(dialog->m_nScore, -1);
      EXPECT_EQ(Edit(*dialog, IDC_THREADS)->text(), c.threads);
      EXPECT_EQ(Edit(*dialog, IDC_HANDLE_NAME)->text(), "Typed");
      EXPECT_EQ(dialog->focusWidget(), dialog->GetDlgItem(IDC_THREADS));
    }
  });
}

TEST_F(MainDialogTest, LongStoredHandleNameIsShownWholeAndRefusedUntilShortened) {
  const CString long_name = u"ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ0123456789";  // 36 units
  StoreHandleName(long_name);
  auto dialog = MakeDialog();
  const int result = RunModal(*dialog, [&] {
    QLineEdit* edit = Edit(*dialog, IDC_HANDLE_NAME);
    EXPECT_EQ(edit->text(), ToQString(long_name));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(messages_, std::vector<CString>{u"32 文字以内で入力してください。"});
    EXPECT_EQ(dialog->m_strHandleName, long_name);  // the refused value stays in its field
    EXPECT_TRUE(dialog->isVisible());
    // Typing can't make it longer; deleting shortens it.
    edit->end(false);
    TypeText(edit, "x");
    EXPECT_EQ(edit->text(), ToQString(long_name));
    for (int i = 0; i < 4; ++i) QTest::keyClick(edit, Qt::Key_Backspace);
    TypeText(edit, "xy");
    EXPECT_EQ(edit->text().size(), 32);
    QTest::keyClick(edit, Qt::Key_Return);
  });
  EXPECT_EQ(result, IDOK);
  dialog.reset();
  EXPECT_EQ(StoredHandleName(), long_name.substr(0, 32));
}

TEST_F(MainDialogTest, EnterSavesTheHandleNameEscDoesNotSaveTypedText) {
  struct Case {
    const char* how;
    CString typed;
    CString stored_after;
    int result;
  };
  const Case cases[] = {
      {"Enter", u"太郎ﾀﾛｳ", u"太郎ﾀﾛｳ", IDOK},
      {"Esc", u"Jiro", u"before", IDCANCEL},
      {"close button", u"Jiro", u"before", IDCANCEL},
      {"close box", u"Jiro", u"before", IDCANCEL},
      {"send, then close", u"Hanako", u"Hanako", IDCANCEL},  // the last exchange is what is kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    StoreHandleName(u"before");
    auto dialog = MakeDialog();
    const int result = RunModal(*dialog, [&] {
      Retype(*dialog, IDC_HANDLE_NAME, ToQString(c.typed));
      const std::string how = c.how;
      if (how == "Enter") QTest::keyClick(Edit(*dialog, IDC_HANDLE_NAME), Qt::Key_Return);
      if (how == "Esc") QTest::keyClick(Edit(*dialog, IDC_HANDLE_NAME), Qt::Key_Escape);
      if (how == "close button") Click(*dialog, IDCANCEL);
      if (how == "close box") dialog->close();
      if (how == "send, then close") {
        Click(*dialog, IDC_SEND_RESULT);
        Click(*dialog, IDCANCEL);
      }
    });
    EXPECT_EQ(result, c.result);
    dialog.reset();
    EXPECT_EQ(StoredHandleName(), c.stored_after);
  }
}

TEST_F(MainDialogTest, ThreadCountAboveTwiceTheProcessorsIsRefused) {
  no_threads_ = true;  // an accepted count starts a run whose first worker fails
  auto dialog = MakeDialog();
  RunModal(*dialog, [&] {
    Retype(*dialog, IDC_THREADS, "9");
    Click(*dialog, IDC_BENCHMARK_START);
    EXPECT_EQ(messages_, std::vector<CString>{kMsgTooManyThreads});
    EXPECT_EQ(dialog->m_nThreads, 9);

    messages_.clear();
    Retype(*dialog, IDC_THREADS, "8");
    Click(*dialog, IDC_BENCHMARK_START);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], UserMessage(dialog->m_run.LastStatus()));
    EXPECT_FALSE(messages_[0].empty());
    EXPECT_EQ(dialog->GetDlgItemText(IDC_SCORE), u"?");
    EXPECT_EQ(dialog->m_nScore, -1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(dialog->IsInputBlocked());
  });
}

TEST_F(MainDialogTest, SendBeforeARunIsRefusedViewOpensTheList) {
  auto dialog = MakeDialog();
  RunModal(*dialog, [&] {
    Click(*dialog, IDC_SEND_RESULT);
    EXPECT_EQ(messages_, std::vector<CString>{kMsgNotMeasured});
    EXPECT_TRUE(urls_.empty());
    Click(*dialog, IDC_VIEW_RESULTS);
    Click(*dialog, IDC_VIEW_RESULTS);
    const CString viewing = WidenLatin1(EncodeUrlForHandOver(BuildViewingUrl()));
    EXPECT_EQ(urls_, (std::vector<CString>{viewing, viewing}));
    EXPECT_EQ(viewing, ResultServerBaseAddress() + u"fftentry2.cgi?ACTION=noregist");
  });
}

// The one real run of the suite (about three seconds), and what depends on it.
TEST_F(MainDialogTest, RunShowsScoreAndClockThenSendsIt) {
  auto dialog = MakeDialog();
  const int result = RunModal(*dialog, [&] {
    Retype(*dialog, IDC_THREADS, "1");
    Retype(*dialog, IDC_HANDLE_NAME, "Taro+Hanako");

    // While the run holds the window: it paints, shows the busy cursor, and
    // refuses commands and closing.
    bool checked_during_run = false;
    QTimer::singleShot(0, dialog.get(), [&] {
      checked_during_run = true;
      EXPECT_TRUE(dialog->IsInputBlocked());
      ASSERT_NE(QApplication::overrideCursor(), nullptr);
      EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
      dialog->close();
      dialog->SendCommand(IDC_SEND_RESULT);
      dialog->SendSysCommand(IDM_ABOUTBOX);
    });
    // The About window must not open during the run (if it did, it is closed).
    const bool about_opened = ExpectModal(dialog.get(), [&] { Click(*dialog, IDC_BENCHMARK_START); });
    EXPECT_TRUE(checked_during_run);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(urls_.empty());
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(about_opened);

    const QString score = ToQString(dialog->GetDlgItemText(IDC_SCORE));
    EXPECT_TRUE(QRegularExpression("^[0-9]+$").match(score).hasMatch()) << score.toStdString();
    EXPECT_EQ(score.toInt(), dialog->m_nScore);
    EXPECT_GT(dialog->m_nScore, 0);
    const QString clock = ToQString(dialog->GetDlgItemText(IDC_CLOCK));
    EXPECT_TRUE(QRegularExpression("^-?[0-9]+\\.[0-9]{3}GHz$").match(clock).hasMatch()) << clock.toStdString();
    EXPECT_EQ(Edit(*dialog, IDC_THREADS)->text(), "1");

    // Send: the URL of this run, the passes applied to copies.
    Retype(*dialog, IDC_THREADS, "3");  // a changed count is sent with the earlier score
    Click(*dialog, IDC_SEND_RESULT);
    ResultNumbers numbers;
    numbers.score = dialog->m_nScore;
    numbers.processors = 4;
    numbers.threads = 3;
    CString expected;
    ASSERT_TRUE(BuildSubmissionUrl(u"Taro+Hanako", u"Quad+ CPU!", u"Example OS", clock.toStdU16String(), numbers,
                                   &expected)
                    .ok());
    ASSERT_EQ(urls_.size(), 1u);
    EXPECT_EQ(urls_[0], WidenLatin1(EncodeUrlForHandOver(expected)));
    EXPECT_NE(urls_[0].find(u"HANDLE=Taro!Hanako&CPU=Quad!%20CPU%20&"), CString::npos) << ToQString(urls_[0]).toStdString();
    EXPECT_EQ(dialog->m_strHandleName, u"Taro+Hanako");
    EXPECT_EQ(dialog->m_strCpuName, u"Quad+ CPU!");
    Click(*dialog, IDC_SEND_RESULT);
    ASSERT_EQ(urls_.size(), 2u);
    EXPECT_EQ(urls_[1], urls_[0]);  // the same values send the same query

    // A refused handle name sends nothing.
    Retype(*dialog, IDC_HANDLE_NAME, "Taro=");
    Click(*dialog, IDC_SEND_RESULT);
    EXPECT_EQ(messages_, std::vector<CString>{kMsgHandleNameChars});
    EXPECT_EQ(urls_.size(), 2u);

    Retype(*dialog, IDC_HANDLE_NAME, "Taro+Hanako");
    Click(*dialog, IDC_SEND_RESULT);
    Click(*dialog, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  dialog.reset();
  EXPECT_EQ(StoredHandleName(), u"Taro+Hanako");  // never the rewritten text
}

TEST_F(MainDialogTest, AboutOpensFromTheButtonAndTheWindowMenu) {
  auto dialog = MakeDialog();
  RunModal(*dialog, [&] {
    auto is_about = [](CDialog* window) {
      EXPECT_NE(dynamic_cast<CAboutDlg*>(window), nullptr);
      EXPECT_TRUE(window->isModal());
    };
    EXPECT_TRUE(ExpectModal(dialog.get(), [&] { Click(*dialog, IDC_SHOW_ABOUT); }, is_about));

    // The window menu's item, opened by a right click on the background.
    EXPECT_TRUE(ExpectModal(dialog.get(), [&] {
      QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(300, 140), dialog->mapToGlobal(QPoint(300, 140)));
      QApplication::sendEvent(dialog.get(), &event);
      QMenu* menu = dialog->GetSystemMenu();
      ASSERT_TRUE(menu->isVisible());
      menu->hide();
      menu->actions().back()->trigger();
    }, is_about));

    // Every command id whose upper bits are those of the item.
    for (unsigned id = 16; id <= 31; ++id) {
      SCOPED_TRACE(id);
      EXPECT_TRUE(ExpectModal(dialog.get(), [&] { dialog->SendSysCommand(id); }, is_about));
    }
    for (unsigned id : {0u, 15u, 32u, 0xF010u}) {
      SCOPED_TRACE(id);
      EXPECT_FALSE(ExpectModal(dialog.get(), [&] { dialog->SendSysCommand(id); }));
      EXPECT_TRUE(dialog->isVisible());
    }
  });
}

}  // namespace
}  // namespace kelvrane
