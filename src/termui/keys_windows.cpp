#include "termui/keys_windows.h"

#include <string>

#include "base/utf8.h"

namespace termui::detail {

namespace {

KeyMsg key(KeyType t, std::string text = {}) { return KeyMsg{t, std::move(text), false}; }

}  // namespace

std::vector<KeyMsg> ConsoleKeyDecoder::Feed(const KEY_EVENT_RECORD& ev) {
  const DWORD st = ev.dwControlKeyState;
  const wchar_t ch = ev.uChar.UnicodeChar;
  const WORD vk = ev.wVirtualKeyCode;
  // AltGr arrives as right Alt with left Ctrl; its character is text, not a
  // Ctrl combination.
  const bool altGr = (st & RIGHT_ALT_PRESSED) && (st & LEFT_CTRL_PRESSED);
  const bool ctrl = (st & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) && !altGr;
  const bool alt = (st & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) && !altGr;
  const bool shift = st & SHIFT_PRESSED;

  std::vector<KeyMsg> out;
  const int repeat = ev.wRepeatCount > 0 ? ev.wRepeatCount : 1;
  auto emit = [&out, repeat](const KeyMsg& k) { out.insert(out.end(), static_cast<std::size_t>(repeat), k); };

  if (!ev.bKeyDown) {
    // A character composed with Alt and the keypad comes with Alt's release.
    if (vk == VK_MENU && ch != 0) {
      std::string text;
      base::AppendRune(text, ch);
      out.push_back(key(KeyType::Runes, std::move(text)));
    }
    return out;
  }

  switch (vk) {
    case VK_RETURN: emit(key(KeyType::Enter)); return out;
    case VK_TAB: emit(key(shift ? KeyType::ShiftTab : KeyType::Tab)); return out;
    case VK_BACK: emit(key(KeyType::Backspace)); return out;
    case VK_DELETE: emit(key(KeyType::Delete)); return out;
    case VK_ESCAPE: emit(key(KeyType::Esc)); return out;
    case VK_UP: emit(key(KeyType::Up)); return out;
    case VK_DOWN: emit(key(KeyType::Down)); return out;
    case VK_LEFT: emit(key(ctrl ? KeyType::CtrlLeft : KeyType::Left)); return out;
    case VK_RIGHT: emit(key(ctrl ? KeyType::CtrlRight : KeyType::Right)); return out;
    case VK_HOME: emit(key(KeyType::Home)); return out;
    case VK_END: emit(key(KeyType::End)); return out;
    case VK_PRIOR: emit(key(KeyType::PgUp)); return out;
    case VK_NEXT: emit(key(KeyType::PgDown)); return out;
    default: break;
  }
  if (ctrl && !alt && (vk == 'C' || ch == 0x03)) {
    emit(key(KeyType::CtrlC));
    return out;
  }
  if (vk >= VK_F1 && vk <= VK_F12) {
    emit(key(KeyType::Other, "f" + std::to_string(vk - VK_F1 + 1)));
    return out;
  }
  if (ch == 0) return out;  // Shift, Ctrl, Alt alone and the like

  char32_t cp = ch;
  if (ch >= 0xD800 && ch <= 0xDBFF) {
    high_ = ch;
    return out;
  }
  if (ch >= 0xDC00 && ch <= 0xDFFF) {
    if (high_ == 0) return out;  // half a pair: nothing to show
    cp = 0x10000 + ((static_cast<char32_t>(high_) - 0xD800) << 10) + (ch - 0xDC00);
  }
  high_ = 0;
  if (cp < 0x20) {
    emit(key(KeyType::Other, std::string("ctrl+") + static_cast<char>('a' + cp - 1)));
    return out;
  }
  if (cp == 0x7F) return out;
  std::string text;
  base::AppendRune(text, cp);
  if (alt) {
    emit(key(KeyType::Other, "alt+" + text));
    return out;
  }
  emit(key(KeyType::Runes, std::move(text)));
  return out;
}

}  // namespace termui::detail
