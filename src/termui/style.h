// Styles, display widths and cutting styled text. Styled text is UTF-8 with
// SGR escape sequences; widths are counted by grapheme cluster (wide = 2,
// combining = 0, escape sequences = 0).
#pragma once

#include <string>
#include <string_view>

namespace termui {

// One of the console's 16 basic colours by number (0 black, 1 red, 2 green,
// 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white, 8-15 their bright forms), or
// kNoColor.
inline constexpr int kNoColor = -1;

class Style {
 public:
  Style& Bold(bool on = true);
  Style& Foreground(int colour);
  Style& Background(int colour);
  // Foreground and background swapped (the text input's cursor).
  Style& Reverse(bool on = true);
  // Blank columns added on the left and on the right, in the style's colours.
  Style& PaddingX(int left, int right);

  // `text` wrapped in this style's SGR sequences (and padding); text without
  // attributes is returned unchanged. Each line of a multi-line text is
  // styled on its own.
  std::string Render(std::string_view text) const;

 private:
  bool bold_ = false, reverse_ = false;
  int fg_ = kNoColor, bg_ = kNoColor;
  int padLeft_ = 0, padRight_ = 0;
};

// Display width in cells of one line of styled text.
int Width(std::string_view styled);

// The longest prefix of `styled` whose width is at most `width`, keeping
// every escape sequence (so styles still close); when cut, `tail` (e.g.
// "...") is appended and counted in the width.
std::string Truncate(std::string_view styled, int width, std::string_view tail = {});

// `styled` padded on the right with spaces to `width` cells (cut first when
// wider).
std::string PadRight(std::string_view styled, int width);

// `text` without its escape sequences.
std::string StripStyles(std::string_view styled);

}  // namespace termui
