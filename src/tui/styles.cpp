#include "tui/styles.h"

namespace tui {

namespace {

palette build() {
  palette p;
  p.titleStyle.Bold().Foreground(0).Background(accent).PaddingX(1, 1);
  p.mutedStyle.Foreground(8);
  p.accentStyle.Bold().Foreground(accent);
  p.boldStyle.Bold();
  p.selectedStyle.Bold().Foreground(0).Background(accent);
  p.okStyle.Foreground(2);
  p.warnStyle.Foreground(3);
  p.errorStyle.Foreground(1);
  p.keyStyle.Bold();
  return p;
}

}  // namespace

const palette& styles() {
  static const palette p = build();
  return p;
}

}  // namespace tui
