#include "app/about_dlg.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>
#include <QPushButton>
#include <QScreen>

#include "app/link_opener.h"
#include "app/resource.h"
#include "app/templates.h"
#include "platform/dialog_qt.h"
#include "platform/gdi_qt.h"
#include "publish/result_url.h"
#include "tests/platform/window_test.h"

namespace kelvrane {
namespace {

using AboutDlgTest = WindowTest;

TEST_F(AboutDlgTest, ShowsTemplate100) {
  CAboutDlg about;
  EXPECT_EQ(QtWindow(about)->windowTitle(), QString::fromUtf16(u"ﾊﾞｰｼﾞｮﾝ情報 Kelvrane"));
  EXPECT_EQ(QtWindow(about)->size(), QSize(298, 158));  // 170 x 97 units of 7 x 13 pixels
  EXPECT_EQ(about.GetDlgItemText(IDC_WEB_LINK), ResultServerBaseAddress());
  EXPECT_EQ(about.GetDlgItemText(IDC_MAIL_LINK).find(u'@') != CString::npos, true);
  EXPECT_EQ(QtDlgItem(about, IDC_WEB_LINK)->geometry(), QRect(68, 65, 210, 21));
  auto* ok = static_cast<QPushButton*>(QtDlgItem(about, IDOK));
  EXPECT_TRUE(ok->isDefault());
  // Only OK is a tab stop; the links are reached with the mouse.
  EXPECT_EQ(ok->focusPolicy(), Qt::StrongFocus);
  EXPECT_EQ(QtDlgItem(about, IDC_WEB_LINK)->focusPolicy(), Qt::ClickFocus);
  EXPECT_EQ(QtDlgItem(about, IDC_MAIL_LINK)->focusPolicy(), Qt::ClickFocus);
}

TEST_F(AboutDlgTest, LinksOpenWhatTheirButtonsShowAtTheClick) {
  CAboutDlg about;
  struct Case {
    int id;
    CString caption;
    CString opened;
  };
  const Case cases[] = {
      {IDC_WEB_LINK, about.GetDlgItemText(IDC_WEB_LINK), about.GetDlgItemText(IDC_WEB_LINK)},
      {IDC_MAIL_LINK, u"me@example.org", u"mailto:me@example.org"},
      {IDC_WEB_LINK, u"https://example.org/a&b",
       u"https://example.org/a&b"},  // "&" passed on unchanged
      {IDC_MAIL_LINK, u"", u"mailto:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.caption.data(), c.caption.size()).toStdString());
    urls_.clear();
    about.SetDlgItemText(c.id, c.caption);
    QTest::mouseClick(QtDlgItem(about, c.id), Qt::LeftButton);
    EXPECT_EQ(urls_, std::vector<CString>{c.opened});
  }
  EXPECT_TRUE(messages_.empty());  // while the desktop opens them, no messages

  // A link that the desktop can't open is shown for copying.
  opener_succeeds_ = false;
  for (int id : {IDC_WEB_LINK, IDC_MAIL_LINK}) {
    SCOPED_TRACE(id);
    messages_.clear();
    urls_.clear();
    QTest::mouseClick(QtDlgItem(about, id), Qt::LeftButton);
    ASSERT_EQ(urls_.size(), 1u);
    EXPECT_EQ(messages_, std::vector<CString>{CString(kMsgLinkNotOpened) + u"\n\n" + urls_[0]});
  }
}

TEST_F(AboutDlgTest, OkEscAndEnterCloseIt) {
  for (int key : {0, int{Qt::Key_Escape}, int{Qt::Key_Return}}) {
    SCOPED_TRACE(key);
    CAboutDlg about;
    const int result = RunModal(about, [&] {
      if (key == 0) {
        QTest::mouseClick(QtDlgItem(about, IDOK), Qt::LeftButton);
      } else {
        QTest::keyClick(QtWindow(about), static_cast<Qt::Key>(key));
      }
    });
    EXPECT_EQ(result, key == Qt::Key_Escape ? IDCANCEL : IDOK);
  }
}

TEST(LinkDrawingTest, FontHeightFollowsTheVerticalResolution) {
  struct Case {
    int dpi, height;
  };
  // The height is an eighth of the resolution, negated; 100 / 8 = 12.5 is expected as -13, so a
  // half rounds away from zero.
  const Case cases[] = {{96, -12}, {120, -15}, {144, -18}, {100, -13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    EXPECT_EQ(LinkFontHeight(c.dpi), c.height);
    QImage device(10, 10, QImage::Format_RGB32);
    // QImage stores whole dots per metre: 96 dpi becomes 3780, which reads back as 96. The
    // assertion below checks that this rounding did not change the resolution under test.
    device.setDotsPerMeterX(qRound(c.dpi / 0.0254));
    device.setDotsPerMeterY(qRound(c.dpi / 0.0254));
    ASSERT_EQ(device.logicalDpiY(), c.dpi);
    const QFont font = ToQFont(CreateLinkFont(device.logicalDpiY()));
    // A negative GDI height asks for a character height in pixels, which Qt states as a positive
    // pixel size.
    EXPECT_EQ(font.pixelSize(), -c.height);
    EXPECT_TRUE(font.underline());
    EXPECT_EQ(QFontInfo(font).family(), "Liberation Sans");
  }
}

TEST(LinkDrawingTest, RedOnlyWhileTheDrawingReportsThePress) {
  struct Case {
    unsigned action, state;
    bool red;
  };
  // Red needs both the select action and the selected state. A full redraw of a pressed link is
  // therefore blue, which the pixel test below sees on the screen.
  const Case cases[] = {
      {ODA_SELECT, ODS_SELECTED, true},
      {ODA_SELECT, ODS_SELECTED | ODS_FOCUS, true},
      {ODA_SELECT, 0, false},  // the release
      {ODA_DRAWENTIRE, ODS_SELECTED, false},
      {ODA_FOCUS, ODS_SELECTED | ODS_FOCUS, false},
      {ODA_DRAWENTIRE, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.action << "/" << c.state);
    EXPECT_EQ(LinkTextColor(c.action, c.state), c.red ? RGB(255, 0, 0) : RGB(0, 0, 255));
  }
}

// Counts pixels of the window's last drawing that are mostly red or blue.
struct InkCount {
  int red = 0, blue = 0;
};
InkCount CountInk(QWidget* window, QWidget* part) {
  // The grab takes coordinates relative to the window, so the part's origin is mapped there first.
  const QRect r(part->mapTo(window, QPoint(0, 0)), part->size());
  const QImage image =
      window->screen()->grabWindow(window->winId(), r.x(), r.y(), r.width(), r.height()).toImage();
  InkCount count;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // The limits on the other two channels keep out white and pale blended edges: (255, 128,
      // 128) is not counted, (200, 60, 60) is red. Without them the checks for exactly zero pixels
      // could not hold.
      if (c.red() > 150 && c.green() < 100 && c.blue() < 100) ++count.red;
      if (c.blue() > 150 && c.red() < 100 && c.green() < 100) ++count.blue;
    }
  }
  return count;
}

TEST_F(AboutDlgTest, PressedLinkIsRedUntilReleasedOrRedrawn) {
  CAboutDlg about;
  QtWindow(about)->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(QtWindow(about)));
  QWidget* link = QtDlgItem(about, IDC_WEB_LINK);
  auto settle = [] { QApplication::processEvents(); };

  settle();
  InkCount ink = CountInk(QtWindow(about), link);
  EXPECT_GT(ink.blue, 0);
  EXPECT_EQ(ink.red, 0);

  QTest::mousePress(link, Qt::LeftButton, {}, QPoint(5, 5));
  settle();
  ink = CountInk(QtWindow(about), link);
  EXPECT_GT(ink.red, 0);
  EXPECT_EQ(ink.blue, 0);

  // A redraw of the whole window while the button is held down draws blue.
  QtWindow(about)->repaint();
  settle();
  ink = CountInk(QtWindow(about), link);
  EXPECT_GT(ink.blue, 0);
  EXPECT_EQ(ink.red, 0);

  QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(5, 5));
  settle();
  ink = CountInk(QtWindow(about), link);
  EXPECT_GT(ink.blue, 0);
  EXPECT_EQ(ink.red, 0);
  EXPECT_EQ(urls_.size(), 1u);
}

}  // namespace
}  // namespace kelvrane
