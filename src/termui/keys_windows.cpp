#include "termui/keys_windows.h"

#include <string>

#include "base/utf16.h"
#include "base/utf8.h"

namespace termui::detail {

namespace {

KeyMsg key(KeyType t, std::string text = {}) { return KeyMsg{t, std::move(text)}; }

// Clipboard text as a paste: line breaks of any system as "\n", as a
// terminal's bracketed paste gives them.
std::string pasteText(std::wstring_view wide) {
  std::string text;
  const std::string utf8 = base::ToUtf8(wide);
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\0') break;  // the clipboard's text ends at its first NUL
    if (utf8[i] == '\r') {
      text += '\n';
      if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
    } else {
      text += utf8[i];
    }
  }
  return text;
}

}  // namespace

ConsoleKeyDecoder::ConsoleKeyDecoder(std::function<std::wstring()> clipboard) : clipboard_(std::move(clipboard)) {}

void ConsoleKeyDecoder::decode(const KEY_EVENT_RECORD& ev, std::vector<Decoded>& out) {
  const DWORD st = ev.dwControlKeyState;
  const wchar_t ch = ev.uChar.UnicodeChar;
  const WORD vk = ev.wVirtualKeyCode;
  const bool anyCtrl = st & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
  const bool anyAlt = st & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
  // AltGr arrives as right Alt with left Ctrl; its keys are no Ctrl or Alt
  // combinations.
  const bool altGr = (st & RIGHT_ALT_PRESSED) && (st & LEFT_CTRL_PRESSED);
  const bool ctrl = anyCtrl && !altGr;
  const bool alt = anyAlt && !altGr;
  const bool shift = st & SHIFT_PRESSED;
  // A character typed with Ctrl and Alt together is text: AltGr, which
  // ConPTY reports as left Ctrl with left Alt, and AltGr reported as right
  // Alt alone.
  const bool altText = (anyCtrl && anyAlt) || (st & RIGHT_ALT_PRESSED);

  const int repeat = ev.wRepeatCount > 0 ? ev.wRepeatCount : 1;
  auto emit = [&out, repeat, ch](const KeyMsg& k) {
    for (int i = 0; i < repeat; ++i) out.push_back(Decoded{k, ch, i > 0});
  };

  // The code point of `ch`, or 0 while half a surrogate pair is all there is.
  auto codePoint = [this, ch]() -> char32_t {
    if (ch >= 0xD800 && ch <= 0xDBFF) {
      high_ = ch;
      return 0;
    }
    char32_t cp = ch;
    if (ch >= 0xDC00 && ch <= 0xDFFF) {
      if (high_ == 0) return 0;  // a lone second half: nothing to show
      cp = 0x10000 + ((static_cast<char32_t>(high_) - 0xD800) << 10) + (ch - 0xDC00);
    }
    high_ = 0;
    return cp;
  };

  if (!ev.bKeyDown) {
    // A character composed with Alt and the keypad comes with Alt's release
    // (so do the characters of a paste that the keyboard cannot type).
    if (vk == VK_MENU && ch != 0) {
      if (const char32_t cp = codePoint(); cp != 0) {
        std::string text;
        base::AppendRune(text, cp);
        out.push_back({key(KeyType::Runes, std::move(text)), ch, false});
      }
    }
    return;
  }

  switch (vk) {
    case VK_RETURN: emit(key(KeyType::Enter)); return;
    case VK_TAB: emit(key(shift ? KeyType::ShiftTab : KeyType::Tab)); return;
    case VK_BACK: emit(key(KeyType::Backspace)); return;
    case VK_DELETE: emit(key(KeyType::Delete)); return;
    case VK_ESCAPE: emit(key(KeyType::Esc)); return;
    case VK_UP: emit(key(KeyType::Up)); return;
    case VK_DOWN: emit(key(KeyType::Down)); return;
    case VK_LEFT: emit(key(ctrl ? KeyType::CtrlLeft : KeyType::Left)); return;
    case VK_RIGHT: emit(key(ctrl ? KeyType::CtrlRight : KeyType::Right)); return;
    case VK_HOME: emit(key(KeyType::Home)); return;
    case VK_END: emit(key(KeyType::End)); return;
    case VK_PRIOR: emit(key(KeyType::PgUp)); return;
    case VK_NEXT: emit(key(KeyType::PgDown)); return;
    default: break;
  }
  // Ctrl+V and Shift+Insert paste. With processed input off (so that Ctrl+C
  // is a key) conhost leaves pasting to the program.
  if ((vk == 'V' && ctrl && !alt) || (vk == VK_INSERT && shift && !anyCtrl && !anyAlt)) {
    std::string text = clipboard_ ? pasteText(clipboard_()) : std::string();
    if (!text.empty()) out.push_back({KeyMsg{KeyType::Paste, std::move(text)}, 0, false});
    return;
  }
  if (ctrl && !alt && (vk == 'C' || ch == 0x03)) {
    emit(key(KeyType::CtrlC));
    return;
  }
  if (vk >= VK_F1 && vk <= VK_F12) {
    emit(key(KeyType::Other, "f" + std::to_string(vk - VK_F1 + 1)));
    return;
  }
  if (ch == 0) return;  // Shift, Ctrl, Alt alone and the like

  const char32_t cp = codePoint();
  if (cp == 0) return;
  if (cp < 0x20) {
    emit(key(KeyType::Other, std::string("ctrl+") + static_cast<char>('a' + cp - 1)));
    return;
  }
  if (cp == 0x7F) return;
  std::string text;
  base::AppendRune(text, cp);
  if (alt && !altText) {
    emit(key(KeyType::Other, "alt+" + text));
    return;
  }
  emit(key(KeyType::Runes, std::move(text)));
}

std::vector<KeyMsg> ConsoleKeyDecoder::Feed(std::span<const KEY_EVENT_RECORD> batch) {
  std::vector<Decoded> keys;
  for (const KEY_EVENT_RECORD& ev : batch) decode(ev, keys);

  // A key held down repeats in one record: that is typing, not a paste.
  int chars = 0;
  for (const Decoded& d : keys)
    if (d.key.type == KeyType::Runes && !d.repeated) ++chars;
  std::vector<KeyMsg> out;
  out.reserve(keys.size());
  if (chars < 2) {
    for (Decoded& d : keys) out.push_back(std::move(d.key));
    return out;
  }

  // A paste: its characters, line breaks and tabs are one text; any other
  // key in the batch stays a key, in its place. Enter and Tab after the last
  // character are keys: text typed ahead (while the program starts, say) and
  // then Enter arrive together too, and the Enter must not be lost; a paste
  // that ends in a line break is taken as text and Enter.
  std::size_t lastChar = 0;
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i].key.type == KeyType::Runes) lastChar = i;
  std::string text;
  auto flush = [&] {
    if (!text.empty()) out.push_back(KeyMsg{KeyType::Paste, std::move(text)});
    text.clear();
  };
  wchar_t last = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    Decoded& d = keys[i];
    const KeyType t = d.key.type;
    // CR, LF and CR LF are one line break each (conhost sends the LF of a
    // CR LF as Ctrl+Enter).
    const bool lfOfCrLf = t == KeyType::Enter && d.ch == L'\n' && last == L'\r';
    last = t == KeyType::Enter ? d.ch : 0;
    if (lfOfCrLf) continue;
    if (t == KeyType::Runes) {
      text += d.key.text;
    } else if (i > lastChar) {
      flush();
      out.push_back(std::move(d.key));
    } else if (t == KeyType::Enter) {
      text += '\n';
    } else if (t == KeyType::Tab) {
      text += '\t';
    } else {
      flush();
      out.push_back(std::move(d.key));
    }
  }
  flush();
  return out;
}

}  // namespace termui::detail
