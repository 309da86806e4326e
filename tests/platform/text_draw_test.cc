/*
 * Checks how many lines DrawTextWordBreak reports for rectangles of different sizes; the pixels
 * themselves are not compared.
 */
#include "platform/text_draw_qt.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>

#include "platform/fonts_qt.h"

namespace kelvrane {
namespace {

TEST(DrawTextWordBreakTest, BreaksAtBlanksAndLeavesOutAPartialLastLine) {
  QImage image(200, 100, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(TemplateFont("Arial", 9, 96));
  const QFontMetrics metrics(painter.font());
  // Sizes are taken from the font's own metrics, so the cases do not depend on fixed pixel
  // heights.
  const int line = metrics.height();
  const int word = metrics.horizontalAdvance("alpha beta");
  struct Case {
    const char* text;
    int width, height, lines;
  };
  // A width of word + 2 holds "alpha beta" but not "gamma", which moves to a second line. That
  // line counts only if its full height fits: one pixel less than two lines gives 1, and one less
  // than a single line gives 0. Empty text still counts as one line.
  const Case cases[] = {
      {"alpha beta gamma", 200, line, 1},               // fits on one line
      {"alpha beta gamma", word + 2, 2 * line, 2},      // breaks once
      {"alpha beta gamma", word + 2, 2 * line - 1, 1},  // second line only in part: left out
      {"http://kelvrane.example.org/kelvrane/", 40, 3 * line, 1},  // a word is never split
      {"one\ntwo", 200, 3 * line, 2},
      {"", 200, line, 1},
      {"alpha", 200, line - 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " in " << c.width << "x" << c.height);
    EXPECT_EQ(DrawTextWordBreak(painter, c.text, QRect(0, 0, c.width, c.height)), c.lines);
  }
}

}  // namespace
}  // namespace kelvrane
