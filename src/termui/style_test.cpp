// Styles, display widths and cutting styled text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "termui/style.h"

namespace termui {
namespace {

TEST(TermuiStyle, RendersSgrPerLineWithPaddingInside) {
  EXPECT_EQ(Style().Render("plain"), "plain");
  EXPECT_EQ(Style().PaddingX(1, 2).Render("x"), " x  ");
  EXPECT_EQ(Style().Bold().Foreground(0).Background(6).PaddingX(1, 1).Render("q"), "\x1b[1;30;46m q \x1b[0m");
  EXPECT_EQ(Style().Foreground(8).Render("a\nb"), "\x1b[90ma\x1b[0m\n\x1b[90mb\x1b[0m");
  EXPECT_EQ(Style().Background(9).Render("x"), "\x1b[101mx\x1b[0m");
}

TEST(TermuiStyle, WidthCountsClustersNotBytesOrEscapes) {
  struct Case {
    const char* text;
    int width;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"Canción", 7},
      {"Cancio\u0301n", 7},               // combining accent: one cluster
      {"日本", 4},                        // wide
      {"\U0001F600", 2},                  // emoji
      {"\U0001F468\u200D\U0001F469", 2},  // joined emoji: one cluster
      {"\U0001F1EA\U0001F1F8", 2},        // flag
      {"\x1b[1;31mrojo\x1b[0m", 4},
      {"\x1b]0;title\a"
       "ab",
       2},            // OSC to BEL
      {"a\x1b[", 1},  // unfinished sequence
      {"a\tb\r", 2},  // controls take no cell
  };
  for (const auto& c : cases) EXPECT_EQ(Width(c.text), c.width) << c.text;
}

TEST(TermuiStyle, TruncateKeepsEscapesAndWholeClusters) {
  const std::string styled = "\x1b[1mhello world\x1b[0m";
  EXPECT_EQ(Truncate(styled, 20), styled);
  EXPECT_EQ(Truncate(styled, 8, "..."), "\x1b[1mhello...\x1b[0m");
  EXPECT_EQ(Truncate(styled, 5), "\x1b[1mhello\x1b[0m");
  EXPECT_EQ(Width(Truncate(styled, 8, "...")), 8);
  // A wide character that does not fit is left out whole.
  EXPECT_EQ(Truncate("ab日本", 3), "ab");
  EXPECT_EQ(Truncate("e\u0301e\u0301e\u0301", 2), "e\u0301e\u0301");
  EXPECT_EQ(Truncate("abcdef", 2, "..."), "..");
  EXPECT_EQ(Truncate("abcdef", 0, "..."), "");
}

TEST(TermuiStyle, TruncateLeftKeepsTheEnd) {
  struct Case {
    std::string text;
    int width;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"/home/ana/proyectos", 19, "/home/ana/proyectos"},
      {"/home/ana/proyectos", 18, "...e/ana/proyectos"},
      {"/home/ana/proyectos", 4, "...s"},
      {"/home/ana/proyectos", 3, "..."},
      {"/home/ana/proyectos", 2, ".."},
      {"/home/ana/proyectos", 0, ""},
      {"/datos/canción/ñandú", 10, "...n/ñandú"},
      {"/日本語/文書", 8, ".../文書"},  // wide characters count two columns
      {"/日本語/文書", 7, "...文書"},
      {"/日本語/文書", 6, "...書"},            // a wide character is never halved
      {"abce\u0301e\u0301", 4, "...e\u0301"},  // a mark goes with its letter
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TruncateLeft(c.text, c.width, "..."), c.want) << c.text << " " << c.width;
    EXPECT_LE(Width(TruncateLeft(c.text, c.width, "...")), std::max(c.width, 0));
  }
  EXPECT_EQ(TruncateLeft("abcdef", 3), "def");
}

TEST(TermuiStyle, PadAndStrip) {
  EXPECT_EQ(PadRight("ñu", 4), "ñu  ");
  EXPECT_EQ(PadRight("\x1b[1mab\x1b[0m", 3), "\x1b[1mab\x1b[0m ");
  // A wider text is kept whole: cutting is Truncate's.
  EXPECT_EQ(PadRight("abcdef", 3), "abcdef");
  EXPECT_EQ(PadRight("日本", 3), "日本");
  EXPECT_EQ(PadRight("日本", 5), "日本 ");
  EXPECT_EQ(PadLeft("1,5 MB", 8), "  1,5 MB");
  EXPECT_EQ(PadLeft("largo", 3), "largo");
  EXPECT_EQ(StripStyles("\x1b[1;31mrojo\x1b[0m y \x1b]0;t\x1b\\azul"), "rojo y azul");
}

}  // namespace
}  // namespace termui
