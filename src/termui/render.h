// The screen as a grid of cells, built from a View's styled text, and the
// VT bytes that turn one grid into the next. Only SGR sequences of the text
// are interpreted; every other escape sequence and control character is
// dropped here, so text drawn cannot steer the terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace termui::detail {

struct CellStyle {
  std::int16_t fg = -1, bg = -1;  // colour 0-255, -1 the terminal's own
  bool bold = false, faint = false, italic = false, underline = false, reverse = false;
  bool operator==(const CellStyle&) const = default;
};

struct Cell {
  std::string ch = " ";  // one grapheme cluster; empty for the right half of a wide one
  std::uint8_t width = 1;
  CellStyle style;
  bool operator==(const Cell&) const = default;
};

class Grid {
 public:
  Grid() = default;
  Grid(int width, int height);
  // Lines beyond `height` and text beyond `width` are cut; a wide character
  // that does not fit the last column leaves it blank.
  static Grid FromText(std::string_view styled, int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  const Cell& at(int x, int y) const { return cells_[static_cast<std::size_t>(y * width_ + x)]; }
  Cell& at(int x, int y) { return cells_[static_cast<std::size_t>(y * width_ + x)]; }
  bool operator==(const Grid&) const = default;

 private:
  int width_ = 0, height_ = 0;
  std::vector<Cell> cells_;
};

// The SGR sequence that sets exactly `style` (from a reset).
std::string Sgr(const CellStyle& style);

// The VT bytes that change the screen from `prev` to `next`: only the cells
// that differ, with cursor moves between them. Without `prev`, or at another
// size, the screen is cleared and drawn whole.
std::string DiffVT(const Grid* prev, const Grid& next);

// `title` without control characters or escapes, safe inside an OSC sequence.
std::string SafeTitle(std::string_view title);

}  // namespace termui::detail
