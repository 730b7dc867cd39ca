#include "termui/cells_windows.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "base/utf16.h"

namespace termui::detail {

namespace {

WORD colourBits(int c) {
  WORD w = 0;
  if (c & 1) w |= FOREGROUND_RED;
  if (c & 2) w |= FOREGROUND_GREEN;
  if (c & 4) w |= FOREGROUND_BLUE;
  if (c & 8) w |= FOREGROUND_INTENSITY;
  return w;
}

// A cell holds one UTF-16 unit: a cluster such as "e" and a combining accent
// is composed when it can be; what still does not fit shows its first
// character, or U+FFFD beyond the basic plane.
wchar_t cellChar(const std::string& cluster) {
  std::wstring wide = base::ToUtf16(cluster);
  if (wide.size() > 1) {
    if (utf8proc_uint8_t* nfc = utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(cluster.c_str()))) {
      wide = base::ToUtf16(reinterpret_cast<const char*>(nfc));
      std::free(nfc);
    }
  }
  if (wide.empty()) return L' ';
  if (wide[0] >= 0xD800 && wide[0] <= 0xDFFF) return 0xFFFD;
  return wide[0];
}

}  // namespace

CellRect ChangedRect(const Grid* prev, const Grid& next) {
  const int w = next.width(), h = next.height();
  if (w == 0 || h == 0) return {};
  if (!prev || prev->width() != w || prev->height() != h) return {0, 0, w - 1, h - 1};
  CellRect r{w, h, -1, -1};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (!(next.at(x, y) == prev->at(x, y))) {
        r.top = std::min(r.top, y), r.bottom = std::max(r.bottom, y);
        r.left = std::min(r.left, x), r.right = std::max(r.right, x);
      }
  if (r.bottom < 0) return {};
  r.left = std::max(0, r.left - 1);
  r.right = std::min(w - 1, r.right + 1);
  return r;
}

WORD ConsoleAttributes(const CellStyle& s, WORD normal) {
  WORD fg = s.fg >= 0 && s.fg < 16 ? colourBits(s.fg) : static_cast<WORD>(normal & 0x0F);
  WORD bg = s.bg >= 0 && s.bg < 16 ? colourBits(s.bg) : static_cast<WORD>((normal >> 4) & 0x0F);
  if (s.reverse) std::swap(fg, bg);
  WORD a = static_cast<WORD>(fg | (bg << 4));
  if (s.underline) a |= COMMON_LVB_UNDERSCORE;
  return a;
}

std::vector<CHAR_INFO> ConsoleCells(const Grid& grid, CellRect r, WORD normal, bool wideInOne) {
  std::vector<CHAR_INFO> cells;
  if (r.empty()) return cells;
  cells.reserve(static_cast<std::size_t>((r.right - r.left + 1) * (r.bottom - r.top + 1)));
  for (int y = r.top; y <= r.bottom; ++y) {
    for (int x = r.left; x <= r.right; ++x) {
      const Cell& c = grid.at(x, y);
      CHAR_INFO ci{};
      ci.Attributes = ConsoleAttributes(c.style, normal);
      if (c.width == 0) {  // the right half of a wide character
        ci.Char.UnicodeChar = wideInOne || x == 0 ? L' ' : cellChar(grid.at(x - 1, y).ch);
        if (!wideInOne) ci.Attributes |= COMMON_LVB_TRAILING_BYTE;
      } else {
        ci.Char.UnicodeChar = cellChar(c.ch);
        if (c.width == 2 && !wideInOne) ci.Attributes |= COMMON_LVB_LEADING_BYTE;
      }
      cells.push_back(ci);
    }
  }
  return cells;
}

}  // namespace termui::detail
