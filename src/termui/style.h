// Styles, display widths, padding and cutting styled text. Styled text is
// UTF-8 with SGR escape sequences; widths are counted by grapheme cluster
// (wide = 2, combining = 0, escape sequences = 0). Every SGR sequence the
// program writes is built by SgrSequence.
#pragma once

#include <string>
#include <string_view>

namespace termui {

// One of the console's 16 basic colours by number (0 black, 1 red, 2 green,
// 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white, 8-15 their bright forms), or
// kNoColor.
inline constexpr int kNoColor = -1;

// An SGR (select graphic rendition) sequence, such as "\x1b[1;36m", built
// one parameter at a time: 0 reset, 1 bold, 2 faint, 3 italic, 4 underline,
// 7 reverse, 30-37 and 90-97 foreground colours, 40-47 and 100-107
// background colours.
class SgrSequence {
 public:
  SgrSequence& Add(int param);
  // One of the 16 basic colours (0-15) or of the 256-colour palette.
  SgrSequence& Colour(int colour, bool background = false);
  bool empty() const { return params_.empty(); }
  // The sequence; "" without parameters.
  std::string str() const;

 private:
  std::string params_;
};

// The sequence that ends every style.
inline constexpr std::string_view kSgrReset = "\x1b[0m";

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

// Plain `text` shortened from the left to `width` cells: its longest ending
// that fits behind `head` (e.g. "..."), which counts in the width; whole
// clusters only, never a wide character halved.
std::string TruncateLeft(std::string_view text, int width, std::string_view head = {});

// `styled` padded with spaces on the right (PadRight) or on the left
// (PadLeft) to `width` cells; a wider text is kept whole (Truncate cuts).
std::string PadRight(std::string_view styled, int width);
std::string PadLeft(std::string_view styled, int width);

// `text` without its escape sequences.
std::string StripStyles(std::string_view styled);

}  // namespace termui
