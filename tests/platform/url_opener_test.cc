#include "platform/url_opener.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>

#include "platform/dialog_qt.h"
#include "platform/message_box.h"
#include "tests/platform/test_dialog.h"

namespace kelvrane {
namespace {

// The desktop's opener replaced by a script first in PATH that records its
// arguments and exits with the status it is told.
class DesktopOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bin_.isValid());
    path_ = qgetenv("PATH");
    qputenv("PATH", bin_.path().toLocal8Bit() + ":" + path_);
  }
  void TearDown() override { qputenv("PATH", path_); }

  void InstallOpener(int exit_status) {
    QFile script(bin_.filePath("xdg-open"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '%1'\nexit %2\n")
                     .arg(ArgumentsFile())
                     .arg(exit_status)
                     .toLocal8Bit());
    script.close();
    ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  }
  QString ArgumentsFile() const { return bin_.filePath("arguments"); }
  QString Arguments() const {
    QFile file(ArgumentsFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
  }

  // Opens `url` and waits for the answer.
  static std::optional<bool> Open(const CString& url) {
    std::optional<bool> answer;
    OpenUrl(url, [&answer](bool opened) { answer = opened; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
    return answer;
  }

  QTemporaryDir bin_;
  QByteArray path_;
};

TEST_F(DesktopOpenerTest, TheOpenersExitStatusIsTheAnswer) {
  // Characters a shell would act on reach the opener as one argument.
  const CString url = u"https://example.org/fftsend2.cgi?A=1&B=$(touch%20x);'q'";
  InstallOpener(0);
  EXPECT_EQ(Open(url), std::optional<bool>(true));
  EXPECT_EQ(Arguments(), "1\n" + QString::fromUtf16(url.c_str()) + "\n");

  InstallOpener(3);  // xdg-open: no program for this kind of link
  EXPECT_EQ(Open(url), std::optional<bool>(false));
}

TEST_F(DesktopOpenerTest, NoOpenerOrNoUrlIsAFailure) {
  qputenv("PATH", bin_.path().toLocal8Bit());  // no xdg-open anywhere
  EXPECT_EQ(Open(u"https://example.org/"), std::optional<bool>(false));
  InstallOpener(0);
  EXPECT_EQ(Open(u"no scheme at all"), std::optional<bool>(false));
  EXPECT_TRUE(Arguments().isEmpty());  // never started
}

// A failure that comes back while a run holds the program waits for the run
// to end: a message box during it could take no input.
TEST(InputBlockTest, AnswersWaitUntilTheBlockEnds) {
  const UrlOpener previous = SetUrlOpener([](const CString&) { return false; });
  TestDialog dialog;
  int answers = 0;
  {
    CInputBlock block(&dialog);
    EXPECT_TRUE(dialog.IsInputBlocked());
    OpenUrl(u"https://example.org/", [&](bool opened) {
      EXPECT_FALSE(opened);
      EXPECT_FALSE(dialog.IsInputBlocked());
      ++answers;
    });
    CInputBlock::KeepPainting();
    EXPECT_EQ(answers, 0);
  }
  EXPECT_FALSE(dialog.IsInputBlocked());
  EXPECT_TRUE(QTest::qWaitFor([&] { return answers == 1; }, 5000));
  SetUrlOpener(previous);
}

TEST(MessageBoxTest, TextCanBeSelectedForCopying) {
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen = true;
    EXPECT_EQ(box->text(), "https://example.org/");
    EXPECT_TRUE(box->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(box->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    box->accept();
  });
  EXPECT_EQ(AfxMessageBox(u"https://example.org/"), IDOK);
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace kelvrane
