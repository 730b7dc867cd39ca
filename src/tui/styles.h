// The palette of the interactive program: built once, never changed.
#pragma once

#include "termui/style.h"

namespace tui {

inline constexpr int kAccent = 6;  // cyan

struct Palette {
  termui::Style titleStyle;     // the program name in the headers
  termui::Style mutedStyle;     // version, hints, secondary text
  termui::Style accentStyle;    // focus marker, focused label, selector arrows, spinner
  termui::Style boldStyle;      // selected value, query description, result names
  termui::Style selectedStyle;  // the highlighted result row
  termui::Style okStyle;        // found count, project tags, success
  termui::Style warnStyle;      // nothing found
  termui::Style errorStyle;     // form errors, failures
  termui::Style keyStyle;       // key names in help lines
};

const Palette& styles();

}  // namespace tui
