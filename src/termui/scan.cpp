#include "termui/scan.h"

#include <utf8proc.h>

#include "base/utf8.h"

namespace termui::detail {

namespace {

bool isControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

// Length of the escape sequence starting at s[i] (an ESC byte). An unfinished
// sequence runs to the end of the text, so it can never leak its remainder
// as text.
std::size_t escapeLength(std::string_view s, std::size_t i) {
  std::size_t j = i + 1;
  if (j >= s.size()) return 1;
  const unsigned char intro = static_cast<unsigned char>(s[j]);
  if (intro == '[') {  // CSI: parameters, intermediates, one final byte
    ++j;
    while (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x30 && static_cast<unsigned char>(s[j]) <= 0x3F) ++j;
    while (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x20 && static_cast<unsigned char>(s[j]) <= 0x2F) ++j;
    if (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x40 && static_cast<unsigned char>(s[j]) <= 0x7E) ++j;
    return j - i;
  }
  if (intro == ']' || intro == 'P' || intro == 'X' || intro == '^' || intro == '_') {
    // String sequences end with BEL or ESC '\'.
    for (++j; j < s.size(); ++j) {
      if (s[j] == '\a') return j + 1 - i;
      if (s[j] == '\x1b' && j + 1 < s.size() && s[j + 1] == '\\') return j + 2 - i;
    }
    return s.size() - i;
  }
  while (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x20 && static_cast<unsigned char>(s[j]) <= 0x2F) ++j;
  if (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x30 && static_cast<unsigned char>(s[j]) <= 0x7E) ++j;
  return j - i;
}

int clusterWidth(std::string_view cluster) {
  const base::Rune first = base::DecodeRune(cluster, 0);
  int w = utf8proc_charwidth(static_cast<utf8proc_int32_t>(first.cp));
  if (w < 0) w = 0;
  if (w > 2) w = 2;
  // An emoji presentation selector or a second regional indicator (a flag)
  // makes the cluster wide.
  for (std::size_t i = first.size; i < cluster.size();) {
    const base::Rune r = base::DecodeRune(cluster, i);
    if (r.cp == 0xFE0F || (r.cp >= 0x1F1E6 && r.cp <= 0x1F1FF)) w = w > 0 ? 2 : w;
    i += r.size;
  }
  return w;
}

}  // namespace

bool Scanner::Next(Segment& seg) {
  if (i_ >= s_.size()) return false;
  const std::size_t start = i_;
  if (s_[i_] == '\x1b') {
    i_ += escapeLength(s_, i_);
    seg = {Segment::Escape, s_.substr(start, i_ - start), 0};
    return true;
  }
  base::Rune r = base::DecodeRune(s_, i_);
  if (isControl(r.cp)) {
    i_ += r.size;
    seg = {Segment::Control, s_.substr(start, i_ - start), 0};
    return true;
  }
  utf8proc_int32_t state = 0;
  char32_t prev = r.cp;
  i_ += r.size;
  while (i_ < s_.size() && s_[i_] != '\x1b') {
    const base::Rune next = base::DecodeRune(s_, i_);
    if (isControl(next.cp)) break;
    if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(prev), static_cast<utf8proc_int32_t>(next.cp),
                                         &state))
      break;
    prev = next.cp;
    i_ += next.size;
  }
  seg.kind = Segment::Cluster;
  seg.bytes = s_.substr(start, i_ - start);
  seg.width = clusterWidth(seg.bytes);
  return true;
}

bool SgrParams(std::string_view esc, std::string_view& params) {
  if (esc.size() < 3 || esc[0] != '\x1b' || esc[1] != '[' || esc.back() != 'm') return false;
  params = esc.substr(2, esc.size() - 3);
  for (char c : params)
    if (!((c >= '0' && c <= '9') || c == ';' || c == ':')) return false;
  return true;
}

}  // namespace termui::detail
