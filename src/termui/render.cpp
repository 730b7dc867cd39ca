#include "termui/render.h"

#include "base/utf8.h"
#include "termui/scan.h"
#include "termui/style.h"

namespace termui::detail {

namespace {

// Applies the parameters of one SGR sequence to `st`.
void applySgr(std::string_view params, CellStyle& st) {
  std::vector<int> p;
  int cur = -1;
  for (char c : params) {
    if (c == ';' || c == ':') {
      p.push_back(cur < 0 ? 0 : cur);
      cur = -1;
    } else {
      cur = (cur < 0 ? 0 : cur) * 10 + (c - '0');
      if (cur > 9999) cur = 9999;
    }
  }
  p.push_back(cur < 0 ? 0 : cur);
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int v = p[i];
    if (v == 0) st = CellStyle{};
    else if (v == 1) st.bold = true;
    else if (v == 2) st.faint = true;
    else if (v == 3) st.italic = true;
    else if (v == 4) st.underline = true;
    else if (v == 7) st.reverse = true;
    else if (v == 22) st.bold = st.faint = false;
    else if (v == 23) st.italic = false;
    else if (v == 24) st.underline = false;
    else if (v == 27) st.reverse = false;
    else if (v >= 30 && v <= 37) st.fg = static_cast<std::int16_t>(v - 30);
    else if (v == 39) st.fg = -1;
    else if (v >= 40 && v <= 47) st.bg = static_cast<std::int16_t>(v - 40);
    else if (v == 49) st.bg = -1;
    else if (v >= 90 && v <= 97) st.fg = static_cast<std::int16_t>(v - 90 + 8);
    else if (v >= 100 && v <= 107) st.bg = static_cast<std::int16_t>(v - 100 + 8);
    else if (v == 38 || v == 48) {
      // 38;5;N picks from 256 colours; 38;2;R;G;B (true colour) is skipped.
      std::int16_t* target = v == 38 ? &st.fg : &st.bg;
      if (i + 2 < p.size() && p[i + 1] == 5) {
        *target = static_cast<std::int16_t>(p[i + 2] & 0xFF);
        i += 2;
      } else if (i + 1 < p.size() && p[i + 1] == 2) {
        i += 4;
      }
    }
  }
}

}  // namespace

Grid::Grid(int width, int height)
    : width_(width > 0 ? width : 0),
      height_(height > 0 ? height : 0),
      cells_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {}

Grid Grid::FromText(std::string_view styled, int width, int height) {
  Grid g(width, height);
  int y = 0;
  for (;;) {
    const std::size_t nl = styled.find('\n');
    const std::string_view line = styled.substr(0, nl);
    if (y >= g.height_) break;
    CellStyle st;  // every line starts plain, as a terminal's would after a reset
    int x = 0;
    Scanner sc(line);
    for (Segment seg; sc.Next(seg);) {
      std::string_view params;
      if (seg.kind == Segment::Escape) {
        if (SgrParams(seg.bytes, params)) applySgr(params, st);
        continue;
      }
      if (seg.kind == Segment::Control) {
        if (seg.bytes == "\t" && x < g.width_) g.at(x++, y) = Cell{" ", 1, st};
        continue;
      }
      if (seg.width == 0) {
        // A mark with nothing to join: no cell of its own.
        continue;
      }
      if (x + seg.width > g.width_) {
        if (seg.width == 2 && x < g.width_) g.at(x, y).style = st;
        x = g.width_;
        continue;
      }
      // A byte that is no UTF-8 is shown as U+FFFD, never passed on raw.
      std::string ch = base::IsValidUtf8(seg.bytes) ? std::string(seg.bytes) : std::string("\uFFFD");
      g.at(x, y) = Cell{std::move(ch), static_cast<std::uint8_t>(seg.width), st};
      if (seg.width == 2) g.at(x + 1, y) = Cell{"", 0, st};
      x += seg.width;
    }
    ++y;
    if (nl == std::string_view::npos) break;
    styled.remove_prefix(nl + 1);
  }
  return g;
}

std::string Sgr(const CellStyle& s) {
  SgrSequence seq;
  seq.Add(0);
  if (s.bold) seq.Add(1);
  if (s.faint) seq.Add(2);
  if (s.italic) seq.Add(3);
  if (s.underline) seq.Add(4);
  if (s.reverse) seq.Add(7);
  if (s.fg >= 0) seq.Colour(s.fg);
  if (s.bg >= 0) seq.Colour(s.bg, true);
  return seq.str();
}

std::string DiffVT(const Grid* prev, const Grid& next) {
  std::string out;
  const bool whole = prev == nullptr || prev->width() != next.width() || prev->height() != next.height();
  Grid blank(next.width(), next.height());
  const Grid& before = whole ? blank : *prev;
  if (whole) out += "\x1b[0m\x1b[H\x1b[2J";

  int cx = -1, cy = -1;  // where the cursor is, when known
  bool styled = false;
  CellStyle cur;
  for (int y = 0; y < next.height(); ++y) {
    for (int x = 0; x < next.width(); ++x) {
      const Cell& c = next.at(x, y);
      if (c.width == 0) continue;  // drawn with its wide character
      bool changed = !(c == before.at(x, y));
      // A wide character also owns the cell on its right.
      if (!changed && c.width == 2 && x + 1 < next.width()) changed = !(next.at(x + 1, y) == before.at(x + 1, y));
      if (!changed) continue;
      if (cx != x || cy != y) out += "\x1b[" + std::to_string(y + 1) + ";" + std::to_string(x + 1) + "H";
      if (!styled || !(cur == c.style)) {
        out += Sgr(c.style);
        cur = c.style;
        styled = true;
      }
      out += c.ch;
      cx = x + c.width;
      cy = y;
      if (cx >= next.width()) cx = -1;  // the terminal's pending wrap: position again
    }
  }
  if (styled) out += kSgrReset;
  return out;
}

std::string SafeTitle(std::string_view title) {
  std::string out;
  Scanner sc(title);
  for (Segment seg; sc.Next(seg);)
    if (seg.kind == Segment::Cluster) out += seg.bytes;
  return out;
}

}  // namespace termui::detail
