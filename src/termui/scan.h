// Splits styled text into what the screen shows and what steers it: grapheme
// clusters with their display widths, escape sequences, and other control
// characters. Shared by the width functions and the renderer.
#pragma once

#include <cstddef>
#include <string_view>

namespace termui::detail {

struct Segment {
  enum Kind { Cluster, Escape, Control } kind;
  std::string_view bytes;
  int width;  // cells; 0 for escapes and controls
};

class Scanner {
 public:
  explicit Scanner(std::string_view text) : s_(text) {}
  // The next segment; false at the end.
  bool Next(Segment& seg);

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

// The parameters of an SGR sequence ("\x1b[1;31m" gives "1;31"), or false
// when `esc` is some other escape sequence.
bool SgrParams(std::string_view esc, std::string_view& params);

}  // namespace termui::detail
