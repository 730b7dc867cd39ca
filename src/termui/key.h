// A key press as programs receive it. Apart from termui.h so that the key
// decoders build on their own (the fuzz targets build them with clang).
#pragma once

#include <string>

namespace termui {

enum class KeyType {
  Runes,  // typed text: one character in `text` (or a few typed ahead)
  Paste,  // pasted text in `text`: only text inputs take it, never as a key
  Enter,
  Tab,
  ShiftTab,
  Backspace,
  Delete,
  Esc,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PgUp,
  PgDown,
  CtrlLeft,
  CtrlRight,
  CtrlC,
  Other,  // any other key; `text` holds its name when known ("ctrl+a", "f1")
};

struct KeyMsg {
  KeyType type = KeyType::Other;
  std::string text;  // UTF-8, for Runes and Paste

  // The keystroke's name: the text itself for Runes ("a", "ñ", " "), empty
  // for Paste (a paste names no key, whatever its text), else
  // "enter", "tab", "shift+tab", "backspace", "delete", "esc", "up", "down",
  // "left", "right", "home", "end", "pgup", "pgdown", "ctrl+left",
  // "ctrl+right", "ctrl+c"; for Other, `text` (possibly empty).
  std::string Name() const;
};

}  // namespace termui
