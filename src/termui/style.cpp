#include "termui/style.h"

#include <string>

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

std::string Style::Render(std::string_view text) const {
  std::string sgr;
  auto add = [&sgr](int code) {
    sgr += sgr.empty() ? "\x1b[" : ";";
    sgr += std::to_string(code);
  };
  if (bold_) add(1);
  if (reverse_) add(7);
  if (fg_ != kNoColor) add(fg_ < 8 ? 30 + fg_ : 90 + fg_ - 8);
  if (bg_ != kNoColor) add(bg_ < 8 ? 40 + bg_ : 100 + bg_ - 8);
  if (!sgr.empty()) sgr += 'm';

  std::string out;
  for (;;) {
    const std::size_t nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    out += sgr;
    out.append(static_cast<std::size_t>(padLeft_), ' ');
    out += line;
    out.append(static_cast<std::size_t>(padRight_), ' ');
    if (!sgr.empty()) out += "\x1b[0m";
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

std::string PadRight(std::string_view styled, int width) {
  std::string out = Truncate(styled, width);
  const int w = Width(out);
  if (w < width) out.append(static_cast<std::size_t>(width - w), ' ');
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
