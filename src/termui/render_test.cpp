// The cell grid and the bytes that redraw it, on a fake output.
#include <gtest/gtest.h>

#include <regex>

#include "termui/render.h"

namespace termui::detail {
namespace {

std::string row(const Grid& g, int y) {
  std::string s;
  for (int x = 0; x < g.width(); ++x) s += g.at(x, y).ch;
  return s;
}

TEST(TermuiRender, GridFromStyledText) {
  const Grid g = Grid::FromText("\x1b[1;31mab\x1b[0mc\n日本語です\nx\x1b[7m\x1b[38;5;200my", 6, 4);
  EXPECT_EQ(row(g, 0), "abc   ");
  EXPECT_TRUE(g.at(0, 0).style.bold);
  EXPECT_EQ(g.at(1, 0).style.fg, 1);
  EXPECT_EQ(g.at(2, 0).style, CellStyle{});
  // Three wide characters fill six columns; the fourth is cut.
  EXPECT_EQ(row(g, 1), "日本語");
  EXPECT_EQ(g.at(1, 1).width, 0);
  EXPECT_EQ(g.at(1, 2).style.fg, 200);
  EXPECT_TRUE(g.at(1, 2).style.reverse);
  EXPECT_EQ(row(g, 3), "      ");
  // A wide character that would overhang the edge leaves the last column blank.
  EXPECT_EQ(row(Grid::FromText("abcde日", 6, 1), 0), "abcde ");
  // Lines beyond the height are dropped; styles do not leak into the next line.
  const Grid h = Grid::FromText("\x1b[1ma\nb\nc", 2, 2);
  EXPECT_FALSE(h.at(0, 1).style.bold);
  EXPECT_EQ(row(h, 1), "b ");
}

TEST(TermuiRender, HostileTextCannotSteerTheTerminal) {
  const std::string name =
      "a\x1b]0;pwned\a\x1b[2J\x1b[?1049l\x07\xc2\x9b"
      "31mb\r\x1b"
      "c\x9b";
  const Grid g = Grid::FromText(name, 10, 1);
  // C1 controls go; a lone byte that is no UTF-8 shows as U+FFFD.
  EXPECT_EQ(row(g, 0), "a31mb\uFFFD    ");
  const std::string out = DiffVT(nullptr, g);
  // Every escape written is a cursor position, an SGR, or the first frame's clear.
  std::string rest = std::regex_replace(out, std::regex("\x1b\\[[0-9;]*[HmJ]"), "");
  EXPECT_EQ(rest.find('\x1b'), std::string::npos) << testing::PrintToString(out);
  EXPECT_EQ(rest.find('\a'), std::string::npos);
  EXPECT_EQ(SafeTitle("qu\x1b]0;x\aelvo\n"), "quelvo");
}

TEST(TermuiRender, DiffWritesOnlyWhatChanged) {
  const Grid a = Grid::FromText("hola\nmundo", 8, 3);
  const std::string first = DiffVT(nullptr, a);
  EXPECT_EQ(first.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);  // whole screen
  EXPECT_NE(first.find("hola"), std::string::npos);
  EXPECT_EQ(DiffVT(&a, a), "");

  const Grid b = Grid::FromText("hola\nmUndo", 8, 3);
  EXPECT_EQ(DiffVT(&a, b), "\x1b[2;2H\x1b[0mU\x1b[0m");
  // Two changes on a row: the cursor moves only when it must.
  const Grid c = Grid::FromText("HOla\nmundo", 8, 3);
  EXPECT_EQ(DiffVT(&a, c), "\x1b[1;1H\x1b[0mHO\x1b[0m");
  const Grid d = Grid::FromText("hola\n\x1b[1mmundo", 8, 3);
  EXPECT_EQ(DiffVT(&a, d), "\x1b[2;1H\x1b[0;1mmundo\x1b[0m");
  // Text removed becomes blank cells.
  const Grid e = Grid::FromText("ho", 8, 3);
  EXPECT_EQ(DiffVT(&a, e), "\x1b[1;3H\x1b[0m  \x1b[2;1H     \x1b[0m");
  // A narrow character over a wide one rewrites both halves.
  const Grid w1 = Grid::FromText("日x", 4, 1), w2 = Grid::FromText("abx", 4, 1);
  EXPECT_EQ(DiffVT(&w1, w2), "\x1b[1;1H\x1b[0mab\x1b[0m");
  EXPECT_EQ(DiffVT(&w2, w1), "\x1b[1;1H\x1b[0m日\x1b[0m");
  // A new size redraws everything.
  EXPECT_EQ(DiffVT(&a, Grid::FromText("hola\nmundo", 9, 3)).rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
}

}  // namespace
}  // namespace termui::detail
