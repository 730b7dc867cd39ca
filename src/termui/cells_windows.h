// The grid as the console API's cells: 16-colour attributes, one UTF-16 unit
// a cell, and the rectangle of cells that changed between two frames.
#pragma once

#include <windows.h>

#include <vector>

#include "termui/render.h"

namespace termui::detail {

struct CellRect {
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive
  bool empty() const { return right < left || bottom < top; }
};

// The smallest rectangle holding every cell of `next` that differs from
// `prev` (widened by one column each side, so both halves of a wide
// character go together); the whole grid without `prev` or at another size.
CellRect ChangedRect(const Grid* prev, const Grid& next);

// The console attributes of a style; `normal` gives the colours of cells
// without their own (the console's colours when the program started).
WORD ConsoleAttributes(const CellStyle& style, WORD normal);

// The cells of `rect`, row by row. `wideInOne`: the console draws a wide
// character in one cell (Wine), so its right half is a blank; elsewhere both
// halves hold it, marked as leading and trailing.
std::vector<CHAR_INFO> ConsoleCells(const Grid& grid, CellRect rect, WORD normal, bool wideInOne);

}  // namespace termui::detail
