#include "termui/style.h"

#include <algorithm>
#include <string>
#include <vector>

#include "termui/scan.h"

namespace termui {

Style& Style::Bold(bool on) {
  bold_ = on;
  return *this;
}

Style& Style::Foreground(int colour) {
  fg_ = colour >= 0 && colour < 16 ? colour : kNoColor;
  return *this;
}

Style& Style::Background(int colour) {
  bg_ = colour >= 0 && colour < 16 ? colour : kNoColor;
  return *this;
}

Style& Style::Reverse(bool on) {
  reverse_ = on;
  return *this;
}

Style& Style::PaddingX(int left, int right) {
  padLeft_ = left > 0 ? left : 0;
  padRight_ = right > 0 ? right : 0;
  return *this;
}

SgrSequence& SgrSequence::Add(int param) {
  if (!params_.empty()) params_ += ';';
  params_ += std::to_string(param);
  return *this;
}

SgrSequence& SgrSequence::Colour(int colour, bool background) {
  const int normal = background ? 40 : 30, bright = background ? 100 : 90;
  if (colour < 8) return Add(normal + colour);
  if (colour < 16) return Add(bright + colour - 8);
  return Add(normal + 8).Add(5).Add(colour);
}

std::string SgrSequence::str() const { return params_.empty() ? std::string() : "\x1b[" + params_ + "m"; }

std::string Style::Render(std::string_view text) const {
  SgrSequence seq;
  if (bold_) seq.Add(1);
  if (reverse_) seq.Add(7);
  if (fg_ != kNoColor) seq.Colour(fg_);
  if (bg_ != kNoColor) seq.Colour(bg_, true);
  const std::string sgr = seq.str();

  std::string out;
  for (;;) {
    const std::size_t nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    out += sgr;
    out.append(static_cast<std::size_t>(padLeft_), ' ');
    out += line;
    out.append(static_cast<std::size_t>(padRight_), ' ');
    if (!sgr.empty()) out += kSgrReset;
    if (nl == std::string_view::npos) break;
    out += '\n';
    text.remove_prefix(nl + 1);
  }
  return out;
}

int Width(std::string_view styled) {
  int w = 0;
  detail::Scanner sc(styled);
  for (detail::Segment seg; sc.Next(seg);) w += seg.width;
  return w;
}

std::string Truncate(std::string_view styled, int width, std::string_view tail) {
  if (Width(styled) <= width) return std::string(styled);
  if (width <= 0) return {};
  const int tailWidth = Width(tail);
  if (tailWidth > width) return Truncate(tail, width);
  const int room = width - tailWidth;

  std::string out;
  int used = 0;
  bool cut = false;
  detail::Scanner sc(styled);
  for (detail::Segment seg; sc.Next(seg);) {
    if (seg.kind == detail::Segment::Escape) {
      out += seg.bytes;  // styles after the cut still close
      continue;
    }
    if (cut) continue;
    if (used + seg.width > room) {
      cut = true;
      out += tail;
      continue;
    }
    out += seg.bytes;
    used += seg.width;
  }
  return out;
}

std::string TruncateLeft(std::string_view text, int width, std::string_view head) {
  if (Width(text) <= width) return std::string(text);
  if (width <= 0) return {};
  const int headWidth = Width(head);
  if (headWidth > width) return Truncate(head, width);
  const int room = width - headWidth;

  std::vector<detail::Segment> segs;
  detail::Scanner sc(text);
  for (detail::Segment seg; sc.Next(seg);) segs.push_back(seg);
  // Keep clusters from the end while they fit; what is left in front that
  // shows nothing (a stray mark) goes with the cut.
  std::size_t first = segs.size();
  int used = 0;
  while (first > 0 && used + segs[first - 1].width <= room) used += segs[--first].width;
  while (first < segs.size() && segs[first].width == 0) ++first;
  std::string out(head);
  for (std::size_t i = first; i < segs.size(); ++i) out += segs[i].bytes;
  return out;
}

std::string PadRight(std::string_view styled, int width) {
  std::string out(styled);
  out.append(static_cast<std::size_t>(std::max(0, width - Width(styled))), ' ');
  return out;
}

std::string PadLeft(std::string_view styled, int width) {
  std::string out(static_cast<std::size_t>(std::max(0, width - Width(styled))), ' ');
  out.append(styled);
  return out;
}

std::string StripStyles(std::string_view styled) {
  std::string out;
  detail::Scanner sc(styled);
  for (detail::Segment seg; sc.Next(seg);)
    if (seg.kind != detail::Segment::Escape) out += seg.bytes;
  return out;
}

}  // namespace termui
