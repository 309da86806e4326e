#include "app/kelvrane_dlg.h"

#include <gtest/gtest.h>

#include <qpa/qwindowsysteminterface.h>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "app/about_dlg.h"
#include "app/link_opener.h"
#include "app/resource.h"
#include "app/templates.h"
#include "bench/kernel_path.h"
#include "common/messages.h"
#include "common/profile.h"
#include "common/thread_count.h"
#include "common/utf.h"
#include "common/version.h"
#include "platform/dialog_qt.h"
#include "platform/qt_text.h"
#include "publish/result_url.h"
#include "tests/app/fake_machine.h"
#include "tests/platform/test_dialog.h"
#include "tests/platform/window_test.h"

namespace kelvrane {
namespace {

// A launcher that can start no thread: a run fails at once.
class NoThreads final : public WorkerThreadLauncher {
 public:
  int Start(unsigned int (*)(void*), void*, Handle*) override { return 11; /* EAGAIN */ }
  void Join(Handle) override {}
};

// A run clock whose time moves by the sleeps asked of it (with a short real
// pause, so the workers get going), and which calls `at` once when the run
// has reached `at_ms`: a run of the window's three seconds in a fraction of
// one, with a hook in its middle.
class SteppingClock final : public RunClock {
 public:
  int64_t NowMs() override { return now_ms_; }
  void SleepMs(int ms) override {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    now_ms_ += ms;
    if (at && !fired_ && now_ms_ >= at_ms) {
      fired_ = true;
      at();
    }
  }
  uint64_t ReadCounter() override { return static_cast<uint64_t>(now_ms_) * 1000000u; }

  std::function<void()> at;
  int64_t at_ms = 1500;

 private:
  int64_t now_ms_ = 0;
  bool fired_ = false;
};

// Real worker threads, counted.
class CountingLauncher final : public WorkerThreadLauncher {
 public:
  int Start(unsigned int (*proc)(void*), void* arg, Handle* handle) override {
    ++started;
    return SystemWorkerThreadLauncher().Start(proc, arg, handle);
  }
  void Join(Handle handle) override { SystemWorkerThreadLauncher().Join(handle); }
  int started = 0;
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
    if (fast_runs_) {
      services.clock = &clock_;
      services.launcher = &launcher_;
    }
    return std::make_unique<CKelvraneDlg>(nullptr, services);
  }

  static CString StoredHandleName() {
    return ReadProfileString(ProfileFilePath(), kProfileSection, kProfileHandleNameKey, u"<none>");
  }
  static void StoreHandleName(const CString& name) {
    ASSERT_TRUE(
        WriteProfileString(ProfileFilePath(), kProfileSection, kProfileHandleNameKey, name));
  }

  static QLineEdit* Edit(CKelvraneDlg& dialog, int id) {
    return static_cast<QLineEdit*>(QtDlgItem(dialog, id));
  }
  static void Retype(CKelvraneDlg& dialog, int id, const QString& text) {
    QLineEdit* edit = Edit(dialog, id);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    TypeText(edit, text);
  }
  static void Click(CKelvraneDlg& dialog, int id) {
    QTest::mouseClick(QtDlgItem(dialog, id), Qt::LeftButton);
  }

  FakeMachine machine_;
  bool no_threads_ = false;
  NoThreads no_threads_launcher_;
  bool fast_runs_ = false;  // runs on clock_ and launcher_
  SteppingClock clock_;
  CountingLauncher launcher_;
};

TEST_F(MainDialogTest, FirstStartWithoutProfile) {
  auto dialog = MakeDialog();
  EXPECT_EQ(QtWindow(*dialog)->size(), QSize(520, 177));  // 297 x 109 units of 7 x 13 pixels
  EXPECT_EQ(QtWindow(*dialog)->windowTitle(), "Kelvrane Ver." KELVRANE_VERSION_SHORT);
  EXPECT_EQ(dialog->GetDlgItemText(IDC_CPU_NAME), u"スタティック");  // until initialisation
  RunModal(*dialog, [&] {
    EXPECT_EQ(Edit(*dialog, IDC_HANDLE_NAME)->text(), "nameless");
    EXPECT_EQ(Edit(*dialog, IDC_THREADS)->text(), "4");
    EXPECT_EQ(dialog->GetDlgItemText(IDC_SCORE), u"?");
    EXPECT_EQ(dialog->GetDlgItemText(IDC_CPU_NAME), u"Quad+ CPU!");
    EXPECT_EQ(dialog->GetDlgItemText(IDC_OS_NAME), u"Example OS");
    EXPECT_EQ(dialog->GetDlgItemText(IDC_CLOCK), u"3.392GHz");
    EXPECT_EQ(dialog->GetDlgItemText(IDC_PROCESSORS), u"4");
    EXPECT_EQ(QtWindow(*dialog)->focusWidget(), QtDlgItem(*dialog, IDC_HANDLE_NAME));
    EXPECT_FALSE(QtWindow(*dialog)->windowIcon().isNull());
    const QList<QAction*> menu = QtWindow(*dialog)->SystemMenu()->actions();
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

// The processor field says what kinds of cores there are, only when there
// are several.
TEST_F(MainDialogTest, ProcessorFieldNamesMixedCoreTypes) {
  auto alike = MakeDialog();
  RunModal(*alike, [&] { EXPECT_EQ(QtDlgItem(*alike, IDC_PROCESSORS)->toolTip(), ""); });
  alike.reset();
  machine_.cores.types.by_processor = {CoreType::kPerformance, CoreType::kPerformance,
                                       CoreType::kEfficiency, CoreType::kEfficiency};
  machine_.cores.performance_cores = 1;
  machine_.cores.efficiency_cores = 2;
  auto hybrid = MakeDialog();
  RunModal(*hybrid, [&] {
    EXPECT_EQ(QtDlgItem(*hybrid, IDC_PROCESSORS)->toolTip(), "1 performance + 2 efficiency cores");
  });
}

TEST_F(MainDialogTest, EveryLabelHasGlyphsInTheTemplateFont) {
  auto dialog = MakeDialog();
  const QFontMetrics metrics(QtWindow(*dialog)->font());
  for (const DialogTemplate* t : {&MainDialogTemplate(), &AboutDialogTemplate()}) {
    for (const ControlTemplate& control : t->controls) {
      const QString text = QString::fromUtf16(control.text);
      for (const QChar c : text) {
        EXPECT_TRUE(metrics.inFont(c))
            << text.toStdString() << ": U+" << std::hex << unsigned{c.unicode()};
      }
    }
  }
  for (const QChar c : QString::fromUtf16(LoadStringResource(IDS_ABOUTBOX).c_str()))
    EXPECT_TRUE(metrics.inFont(c));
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
      {"0", IDC_BENCHMARK_START, range, 0},
      {"1025", IDC_SEND_RESULT, range, 1025},
      {"1025", IDOK, range, 1025},
      {"four", IDC_BENCHMARK_START, kMsgEnterInteger, 4},
      {"", IDC_SEND_RESULT, kMsgEnterInteger, 4},
      {"4 4", IDOK, kMsgEnterInteger, 4},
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
      EXPECT_TRUE(dialog->IsWindowVisible());
      EXPECT_TRUE(urls_.empty());
      EXPECT_EQ(dialog->m_nThreads, c.threads_after);
      EXPECT_EQ(dialog->m_strHandleName, u"nameless");  // the exchange ended before it
      EXPECT_EQ(dialog->m_nScore, -1);
      EXPECT_EQ(Edit(*dialog, IDC_THREADS)->text(), c.threads);
      EXPECT_EQ(Edit(*dialog, IDC_HANDLE_NAME)->text(), "Typed");
      EXPECT_EQ(QtWindow(*dialog)->focusWidget(), QtDlgItem(*dialog, IDC_THREADS));
    }
  });
}

TEST_F(MainDialogTest, LongStoredHandleNameIsShownWholeAndRefusedUntilShortened) {
  const CString long_name =
      u"ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ0123456789";  // 36 units
  StoreHandleName(long_name);
  auto dialog = MakeDialog();
  const int result = RunModal(*dialog, [&] {
    QLineEdit* edit = Edit(*dialog, IDC_HANDLE_NAME);
    EXPECT_EQ(edit->text(), ToQString(long_name));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(messages_, std::vector<CString>{u"32 文字以内で入力してください。"});
    EXPECT_EQ(dialog->m_strHandleName, long_name);  // the refused value stays in its field
    EXPECT_TRUE(dialog->IsWindowVisible());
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
      if (how == "close box") QtWindow(*dialog)->close();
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

TEST_F(MainDialogTest, NameThatCannotBeSavedIsReportedAndTheFileKept) {
  // A profile in another encoding (Shift-JIS "\x83\x5e\x83\x8d" for タロ):
  // rewriting it would lose the name, so the file stays and the user is told.
  const std::string path = ProfileFilePath();
  const std::string shift_jis = "[Kelvrane]\nHandleName=\x83\x5e\x83\x8d\n";
  StoreHandleName(u"placeholder");  // makes the folder
  std::ofstream(path, std::ios::binary | std::ios::trunc) << shift_jis;
  for (const bool retype : {false, true}) {
    SCOPED_TRACE(retype ? "name changed" : "name unchanged");
    messages_.clear();
    auto dialog = MakeDialog();
    RunModal(*dialog, [&] {
      if (retype) Retype(*dialog, IDC_HANDLE_NAME, QStringLiteral("Taro"));
      QTest::keyClick(Edit(*dialog, IDC_HANDLE_NAME), Qt::Key_Return);
    });
    dialog.reset();
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), shift_jis);
    if (!retype) {
      EXPECT_TRUE(messages_.empty());
    } else {
      ASSERT_EQ(messages_.size(), 1u);
      EXPECT_NE(messages_[0].find(FromUtf8(path)), CString::npos) << ToUtf8(messages_[0]);
      // The reason is in the window's language too.
      EXPECT_EQ(messages_[0],
                FormatMessageText(kMsgProfileNotSaved,
                                  {FromUtf8(path), ProfileStatusWords(ProfileStatus::kNotUtf8)}));
      EXPECT_EQ(messages_[0].find(u"profile"), CString::npos) << ToUtf8(messages_[0]);
    }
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
    QTimer::singleShot(0, QtWindow(*dialog), [&] {
      checked_during_run = true;
      EXPECT_TRUE(dialog->IsInputBlocked());
      EXPECT_EQ(dialog->GetDlgItemText(IDC_SCORE), kTextMeasuring);
      ASSERT_NE(QApplication::overrideCursor(), nullptr);
      EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
      QtWindow(*dialog)->close();
      dialog->SendCommand(IDC_SEND_RESULT);
      dialog->SendSysCommand(IDM_ABOUTBOX);
    });
    // The About window must not open during the run (if it did, it is closed).
    const bool about_opened = ExpectModal(*dialog, [&] { Click(*dialog, IDC_BENCHMARK_START); });
    EXPECT_TRUE(checked_during_run);
    EXPECT_TRUE(dialog->IsWindowVisible());
    EXPECT_TRUE(urls_.empty());
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(about_opened);

    EXPECT_GT(dialog->m_nScore, 0);
    const ScoreDisplay shown = DescribeScore(dialog->m_nScore, dialog->m_run.LastReport());
    EXPECT_EQ(dialog->GetDlgItemText(IDC_SCORE), shown.text);
    EXPECT_EQ(QtDlgItem(*dialog, IDC_SCORE)->toolTip(), ToQString(shown.tooltip));
    const QString clock = ToQString(dialog->GetDlgItemText(IDC_CLOCK));
    EXPECT_TRUE(QRegularExpression("^-?[0-9]+\\.[0-9]{3}GHz$").match(clock).hasMatch())
        << clock.toStdString();
    EXPECT_EQ(Edit(*dialog, IDC_THREADS)->text(), "1");

    // Send: the URL of this run, the passes applied to copies, and the
    // thread count of the run that made the score, not the box's new one.
    Retype(*dialog, IDC_THREADS, "3");
    Click(*dialog, IDC_SEND_RESULT);
    ResultNumbers numbers;
    numbers.score = dialog->m_nScore;
    numbers.processors = 4;
    numbers.threads = 1;
    const RunReport& report = dialog->m_run.LastReport();
    const MeasurementFacts facts{kProgramVersion,  kWorkloadRevision, ActiveKernelName(),
                                 report.disturbed, report.spread,     false};
    CString expected;
    ASSERT_TRUE(BuildSubmissionUrl(u"Taro+Hanako", u"Quad+ CPU!", u"Example OS",
                                   clock.toStdU16String(), numbers, facts, &expected)
                    .ok());
    // A disturbed run (a busy machine) asks first; the test answers Yes.
    EXPECT_EQ(messages_.size(), report.disturbed ? 1u : 0u);
    messages_.clear();
    ASSERT_EQ(urls_.size(), 1u);
    EXPECT_EQ(urls_[0], WidenLatin1(EncodeUrlForHandOver(expected)));
    EXPECT_NE(urls_[0].find(u"HANDLE=Taro!Hanako&CPU=Quad!%20CPU%20&"), CString::npos)
        << ToQString(urls_[0]).toStdString();
    EXPECT_NE(urls_[0].find(u"&PROCESSER=4&THREAD=1&"), CString::npos)
        << ToQString(urls_[0]).toStdString();
    EXPECT_EQ(dialog->m_nThreads, 3);  // the box was still read and validated
    EXPECT_EQ(dialog->m_strHandleName, u"Taro+Hanako");
    EXPECT_EQ(dialog->m_strCpuName, u"Quad+ CPU!");
    Click(*dialog, IDC_SEND_RESULT);
    ASSERT_EQ(urls_.size(), 2u);
    EXPECT_EQ(urls_[1], urls_[0]);  // the same values send the same query

    // A refused handle name sends nothing.
    messages_.clear();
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
      EXPECT_TRUE(QtWindow(*window)->isModal());
    };
    EXPECT_TRUE(ExpectModal(
        *dialog, [&] { Click(*dialog, IDC_SHOW_ABOUT); }, is_about));

    // The window menu's item, opened by a right click on the background.
    EXPECT_TRUE(ExpectModal(
        *dialog,
        [&] {
          QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(300, 140),
                                  QtWindow(*dialog)->mapToGlobal(QPoint(300, 140)));
          QApplication::sendEvent(QtWindow(*dialog), &event);
          QMenu* menu = QtWindow(*dialog)->SystemMenu();
          ASSERT_TRUE(menu->isVisible());
          menu->hide();
          menu->actions().back()->trigger();
        },
        is_about));

    // Every command id whose upper bits are those of the item.
    for (unsigned id = 16; id <= 31; ++id) {
      SCOPED_TRACE(id);
      EXPECT_TRUE(ExpectModal(
          *dialog, [&] { dialog->SendSysCommand(id); }, is_about));
    }
    for (unsigned id : {0u, 15u, 32u, 0xF010u}) {
      SCOPED_TRACE(id);
      EXPECT_FALSE(ExpectModal(*dialog, [&] { dialog->SendSysCommand(id); }));
      EXPECT_TRUE(dialog->IsWindowVisible());
    }
  });
}

// Counts the paintings of one widget.
class PaintCounter final : public QObject {
 public:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
  int paints = 0;
};

// A score whose run lost its pace: sending it asks first, No (the default)
// sends nothing, Yes sends it marked as disturbed.
TEST_F(MainDialogTest, SendingADisturbedScoreAsksFirst) {
  fast_runs_ = true;
  auto dialog = MakeDialog();
  // The run clock stands still while the worker goes on: the second epoch
  // gets many more transforms than the others.
  clock_.at = [&] {
    const std::atomic<int32_t>& done = dialog->m_run.m_workerProgress[0].completed;
    const int32_t start = done.load();
    for (int i = 0; i < 10000 && done.load() < start + 50; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  RunModal(*dialog, [&] {
    Retype(*dialog, IDC_THREADS, "1");
    Click(*dialog, IDC_BENCHMARK_START);
    const RunReport& report = dialog->m_run.LastReport();
    ASSERT_TRUE(report.disturbed) << "spread " << report.spread;
    EXPECT_TRUE(
        QtDlgItem(*dialog, IDC_SCORE)->toolTip().contains(QStringLiteral("速さのばらつき")));
    messages_.clear();
    for (int answer : {IDNO, IDYES}) {
      SCOPED_TRACE(answer);
      question_answer_ = answer;
      urls_.clear();
      messages_.clear();
      Click(*dialog, IDC_SEND_RESULT);
      EXPECT_EQ(messages_, std::vector<CString>{kMsgSendDisturbed});
      ASSERT_EQ(urls_.size(), answer == IDYES ? 1u : 0u);
      if (answer == IDYES) {
        EXPECT_NE(urls_[0].find(u"&DISTURBED=1&"), CString::npos);
      }
    }
    Click(*dialog, IDCANCEL);
  });
}

// Input that reaches the window system while a run holds the window (clicks
// on Start and 閉じる, Return, Esc, a right click for the window menu) is
// dropped: it is not acted on once the run is over either.
TEST_F(MainDialogTest, InputDuringARunIsDroppedNotQueued) {
  fast_runs_ = true;
  auto dialog = MakeDialog();
  PaintCounter score_paints;
  bool checked_during_run = false;
  clock_.at = [&] {
    checked_during_run = true;
    EXPECT_TRUE(dialog->IsInputBlocked());
    EXPECT_EQ(dialog->GetDlgItemText(IDC_SCORE), kTextMeasuring);
    QtDlgItem(*dialog, IDC_SCORE)->installEventFilter(&score_paints);
    QtDlgItem(*dialog, IDC_SCORE)->update();
    QWindow* window = QtWindow(*dialog)->windowHandle();
    auto click = [&](int id, Qt::MouseButton button) {
      QWidget* control = QtDlgItem(*dialog, id);
      const QPointF local = control->mapTo(QtWindow(*dialog), control->rect().center());
      const QPointF global = QtWindow(*dialog)->mapToGlobal(local);
      QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
          window, local, global, button, button, QEvent::MouseButtonPress);
      QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
          window, local, global, Qt::NoButton, button, QEvent::MouseButtonRelease);
    };
    auto key = [&](Qt::Key k) {
      QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
          window, QEvent::KeyPress, k, Qt::NoModifier);
      QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
          window, QEvent::KeyRelease, k, Qt::NoModifier);
    };
    click(IDC_BENCHMARK_START, Qt::LeftButton);
    click(IDCANCEL, Qt::LeftButton);
    key(Qt::Key_Return);
    key(Qt::Key_Escape);
    click(IDC_PROCESSORS, Qt::RightButton);
  };
  const int result = RunModal(*dialog, [&] {
    Retype(*dialog, IDC_THREADS, "1");
    Click(*dialog, IDC_BENCHMARK_START);
    EXPECT_TRUE(checked_during_run);
    // Whatever might still be queued gets its chance to act.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    EXPECT_TRUE(dialog->IsWindowVisible());
    EXPECT_FALSE(QtWindow(*dialog)->SystemMenu()->isVisible());
    EXPECT_EQ(launcher_.started, 1);  // one run of one worker
    EXPECT_GE(dialog->m_nScore, 0);
    EXPECT_EQ(dialog->GetDlgItemText(IDC_SCORE),
              DescribeScore(dialog->m_nScore, dialog->m_run.LastReport()).text);
    EXPECT_GT(score_paints.paints, 0);  // the window kept painting
    EXPECT_TRUE(messages_.empty());
    EXPECT_FALSE(dialog->IsInputBlocked());

    // Input after the run is acted on again.
    Click(*dialog, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
}

// When the desktop can't open a URL, the window says so and shows the URL
// that the user can copy; the window stays as it was.
TEST_F(MainDialogTest, FailedHandOverShowsTheUrl) {
  fast_runs_ = true;
  opener_succeeds_ = false;
  auto dialog = MakeDialog();
  RunModal(*dialog, [&] {
    Retype(*dialog, IDC_THREADS, "1");
    Click(*dialog, IDC_BENCHMARK_START);
    ASSERT_TRUE(messages_.empty());
    for (int id : {IDC_SEND_RESULT, IDC_VIEW_RESULTS}) {
      SCOPED_TRACE(id);
      messages_.clear();
      urls_.clear();
      Click(*dialog, id);
      ASSERT_EQ(urls_.size(), 1u);
      std::vector<CString> expected;
      // A run disturbed by a busy machine asks before it is sent (answered Yes).
      if (id == IDC_SEND_RESULT && dialog->m_run.LastReport().disturbed)
        expected.push_back(kMsgSendDisturbed);
      expected.push_back(CString(kMsgLinkNotOpened) + u"\n\n" + urls_[0]);
      EXPECT_EQ(messages_, expected);
      EXPECT_TRUE(dialog->IsWindowVisible());
    }
  });
}

TEST(ScoreDisplayTest, DisturbedRunIsMarkedWithEachWorkersShare) {
  RunReport calm;
  calm.workers = {{100, 0.994, {}}, {98, 0.97, {}}};
  RunReport disturbed = calm;
  disturbed.disturbed = true;
  disturbed.workers[1].cpu_share = 0.254;
  RunReport many;
  many.workers.assign(20, WorkerReport{10, 0.95, {}});
  many.workers[18].cpu_share = 0.5;
  struct Case {
    const char* name;
    const RunReport* report;
    CString text;
    std::vector<CString> in_tooltip;
    bool warned;
  };
  const Case cases[] = {
      {"calm", &calm, u"1132", {u"ｽﾚｯﾄﾞ 0: 99%", u"ｽﾚｯﾄﾞ 1: 97%"}, false},
      {"disturbed", &disturbed, u"1132 ※", {u"ｽﾚｯﾄﾞ 0: 99%", u"ｽﾚｯﾄﾞ 1: 25%"}, true},
      {"many workers", &many, u"1132", {u"ｽﾚｯﾄﾞ 15: 95%", u"ほか 4 ｽﾚｯﾄﾞ (全体の最低 50%)"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScoreDisplay display = DescribeScore(1132, *c.report);
    EXPECT_EQ(display.text, c.text);
    EXPECT_EQ(display.disturbed, c.warned);
    for (const CString& part : c.in_tooltip) {
      EXPECT_NE(display.tooltip.find(part), CString::npos)
          << ToQString(display.tooltip).toStdString();
    }
    EXPECT_EQ(display.tooltip.find(u"信用できません") != CString::npos, c.warned);
    EXPECT_EQ(display.tooltip.find(u"ｽﾚｯﾄﾞ 16:"), CString::npos);
  }
}

TEST(ScoreDisplayTest, EachReasonForADisturbedRunIsGiven) {
  RunReport report;
  report.workers = {{100, 0.994, {}}};
  report.disturbed = true;
  report.disturbed_reasons = {kReasonCoreTypes};
  const ScoreDisplay cores = DescribeScore(900, report);
  EXPECT_EQ(cores.text, u"900 ※");
  EXPECT_NE(cores.tooltip.find(u"性能ｺｱと高効率ｺｱ"), CString::npos);
  EXPECT_EQ(cores.tooltip.find(u"ほかのプログラム"), CString::npos);
  report.disturbed_reasons = {kReasonCpuShare, kReasonCoreTypes};
  const ScoreDisplay both = DescribeScore(900, report);
  EXPECT_NE(both.tooltip.find(u"性能ｺｱと高効率ｺｱ"), CString::npos);
  EXPECT_NE(both.tooltip.find(u"ほかのプログラム"), CString::npos);
}

// A broken or hostile processor reports a name full of control characters;
// the window shows what it is given and keeps drawing.
TEST_F(MainDialogTest, ControlCharactersInTheProcessorNameAreDrawn) {
  machine_.cpu = CString(u"\x1b]0;owned\x07\x1b[2J\r\n\t") + CString(1, u'\0') + u"\x85\x9b\u202e" +
                 CString(1, char16_t{0xD800}) + CString(300, u'W');
  auto dialog = MakeDialog();
  RunModal(*dialog, [&] {
    EXPECT_EQ(dialog->GetDlgItemText(IDC_CPU_NAME), machine_.cpu);
    const QImage picture = QtWindow(*dialog)->grab().toImage();
    EXPECT_EQ(picture.size(), QtWindow(*dialog)->size() * QtWindow(*dialog)->devicePixelRatio());
  });
}

}  // namespace
}  // namespace kelvrane
