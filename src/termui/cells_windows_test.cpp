// The console API's cells for a grid: colours, wide characters and the
// rectangle that one write redraws.
#include <gtest/gtest.h>

#include "termui/cells_windows.h"

namespace termui::detail {
namespace {

constexpr WORD kGrey = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;  // white on black

TEST(TermuiConsoleCells, ColoursAsAttributes) {
  struct Case {
    CellStyle style;
    WORD want;
  } cases[] = {
      {CellStyle{}, kGrey},
      {CellStyle{.fg = 1}, FOREGROUND_RED},
      {CellStyle{.fg = 0, .bg = 6, .bold = true}, BACKGROUND_GREEN | BACKGROUND_BLUE},  // the title
      {CellStyle{.fg = 8}, FOREGROUND_INTENSITY},                                       // grey
      {CellStyle{.fg = 3}, FOREGROUND_RED | FOREGROUND_GREEN},
      {CellStyle{.reverse = true}, BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE},
      {CellStyle{.underline = true}, kGrey | COMMON_LVB_UNDERSCORE},
      {CellStyle{.fg = 200}, kGrey},  // beyond the 16 colours: the console's own
  };
  for (const auto& c : cases) EXPECT_EQ(ConsoleAttributes(c.style, kGrey), c.want) << c.want;
}

TEST(TermuiConsoleCells, CellsAndChangedRectangle) {
  const Grid a = Grid::FromText("ab\x1b[31mc\nxe\u0301日\U0001F600", 6, 2);
  const std::vector<CHAR_INFO> cells = ConsoleCells(a, ChangedRect(nullptr, a), kGrey, false);
  ASSERT_EQ(cells.size(), 12u);
  EXPECT_EQ(cells[2].Char.UnicodeChar, L'c');
  EXPECT_EQ(cells[2].Attributes, FOREGROUND_RED);
  EXPECT_EQ(cells[7].Char.UnicodeChar, L'\u00e9');  // composed to fit one cell
  EXPECT_EQ(cells[8].Char.UnicodeChar, L'日');
  EXPECT_TRUE(cells[8].Attributes & COMMON_LVB_LEADING_BYTE);
  EXPECT_EQ(cells[9].Char.UnicodeChar, L'日');
  EXPECT_TRUE(cells[9].Attributes & COMMON_LVB_TRAILING_BYTE);
  EXPECT_EQ(cells[10].Char.UnicodeChar, 0xFFFD);  // beyond one UTF-16 unit
  // Where wide characters take one cell, the right half is blank.
  const std::vector<CHAR_INFO> one = ConsoleCells(a, ChangedRect(nullptr, a), kGrey, true);
  EXPECT_EQ(one[9].Char.UnicodeChar, L' ');
  EXPECT_FALSE(one[8].Attributes & COMMON_LVB_LEADING_BYTE);

  EXPECT_TRUE(ChangedRect(&a, a).empty());
  const Grid b = Grid::FromText("ab\x1b[31mc\nxe\u0301日\U0001F600", 6, 2);
  const Grid c = Grid::FromText("ab\x1b[32mc\nxe\u0301日\U0001F600", 6, 2);
  EXPECT_TRUE(ChangedRect(&a, b).empty());
  const CellRect r = ChangedRect(&a, c);
  EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{1, 0, 3, 0}));
  const CellRect whole = ChangedRect(&a, Grid::FromText("", 5, 2));
  EXPECT_EQ((std::vector<int>{whole.left, whole.top, whole.right, whole.bottom}), (std::vector<int>{0, 0, 4, 1}));
}

}  // namespace
}  // namespace termui::detail
