// Console key events as Windows and Wine deliver them.
#include <gtest/gtest.h>

#include "termui/keys_windows.h"

namespace termui::detail {
namespace {

KEY_EVENT_RECORD ev(WORD vk, wchar_t ch, DWORD state = 0, BOOL down = TRUE, WORD repeat = 1) {
  KEY_EVENT_RECORD r{};
  r.bKeyDown = down;
  r.wRepeatCount = repeat;
  r.wVirtualKeyCode = vk;
  r.uChar.UnicodeChar = ch;
  r.dwControlKeyState = state;
  return r;
}

std::string names(ConsoleKeyDecoder& d, std::initializer_list<KEY_EVENT_RECORD> evs) {
  std::string s;
  for (const auto& e : evs)
    for (const auto& k : d.Feed(e)) {
      if (!s.empty()) s += ",";
      s += k.type == KeyType::Runes ? "'" + k.text + "'" : k.Name();
    }
  return s;
}

TEST(TermuiConsoleKeys, DecodesKeyEvents) {
  struct Case {
    std::initializer_list<KEY_EVENT_RECORD> evs;
    std::string keys;
  } cases[] = {
      {{ev('A', L'a')}, "'a'"},
      {{ev(0, L'ñ')}, "'ñ'"},  // accented letters under Wine: no virtual key
      {{ev('A', L'a', 0, FALSE)}, ""},  // releases are no keys
      {{ev(VK_RETURN, L'\r'), ev(VK_TAB, L'\t'), ev(VK_TAB, L'\t', SHIFT_PRESSED)}, "enter,tab,shift+tab"},
      {{ev(VK_BACK, 8), ev(VK_DELETE, 0), ev(VK_ESCAPE, 0x1b)}, "backspace,delete,esc"},
      {{ev(VK_UP, 0), ev(VK_DOWN, 0), ev(VK_LEFT, 0), ev(VK_RIGHT, 0, ENHANCED_KEY)}, "up,down,left,right"},
      {{ev(VK_LEFT, 0, LEFT_CTRL_PRESSED), ev(VK_RIGHT, 0, RIGHT_CTRL_PRESSED)}, "ctrl+left,ctrl+right"},
      {{ev(VK_HOME, 0), ev(VK_END, 0), ev(VK_PRIOR, 0), ev(VK_NEXT, 0)}, "home,end,pgup,pgdown"},
      {{ev('C', 3, LEFT_CTRL_PRESSED)}, "ctrl+c"},
      {{ev('A', 1, RIGHT_CTRL_PRESSED)}, "ctrl+a"},
      {{ev(VK_SHIFT, 0, SHIFT_PRESSED), ev(VK_CONTROL, 0, LEFT_CTRL_PRESSED)}, ""},
      // AltGr+Q on a Spanish keyboard is "@", not Ctrl+Alt+Q.
      {{ev('Q', L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED)}, "'@'"},
      {{ev('2', L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED)}, "'@'"},
      // An emoji arrives as two events, one per surrogate.
      {{ev(0, 0xD83D), ev(0, 0xDE00)}, "'\U0001F600'"},
      {{ev(0, 0xDE00)}, ""},  // a lone second half
      {{ev('X', L'x', 0, TRUE, 3)}, "'x','x','x'"},
      // Alt+0241 on the keypad: the character comes with Alt's release.
      {{ev(VK_NUMPAD0, 0, LEFT_ALT_PRESSED), ev(VK_MENU, L'ñ', 0, FALSE)}, "'ñ'"},
      {{ev(VK_F5, 0)}, "f5"},
  };
  for (const auto& c : cases) {
    ConsoleKeyDecoder d;
    EXPECT_EQ(names(d, c.evs), c.keys);
  }
}

}  // namespace
}  // namespace termui::detail
