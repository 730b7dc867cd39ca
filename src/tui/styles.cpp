#include "tui/styles.h"

namespace tui {

namespace {

Palette build() {
  Palette p;
  p.titleStyle.Bold().Foreground(0).Background(kAccent).PaddingX(1, 1);
  p.mutedStyle.Foreground(8);
  p.accentStyle.Bold().Foreground(kAccent);
  p.boldStyle.Bold();
  p.selectedStyle.Bold().Foreground(0).Background(kAccent);
  p.okStyle.Foreground(2);
  p.warnStyle.Foreground(3);
  p.errorStyle.Foreground(1);
  p.keyStyle.Bold();
  return p;
}

}  // namespace

const Palette& styles() {
  static const Palette p = build();
  return p;
}

}  // namespace tui
