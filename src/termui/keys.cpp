// The keystrokes' names, and the decoder of the bytes a terminal sends for keys.
#include "termui/keys.h"

#include <algorithm>
#include <optional>

#include "base/utf8.h"

namespace termui {

std::string KeyMsg::Name() const {
  switch (type) {
    case KeyType::Runes: return text;
    case KeyType::Paste: return {};
    case KeyType::Enter: return "enter";
    case KeyType::Tab: return "tab";
    case KeyType::ShiftTab: return "shift+tab";
    case KeyType::Backspace: return "backspace";
    case KeyType::Delete: return "delete";
    case KeyType::Esc: return "esc";
    case KeyType::Up: return "up";
    case KeyType::Down: return "down";
    case KeyType::Left: return "left";
    case KeyType::Right: return "right";
    case KeyType::Home: return "home";
    case KeyType::End: return "end";
    case KeyType::PgUp: return "pgup";
    case KeyType::PgDown: return "pgdown";
    case KeyType::CtrlLeft: return "ctrl+left";
    case KeyType::CtrlRight: return "ctrl+right";
    case KeyType::CtrlC: return "ctrl+c";
    case KeyType::Other: return text;
  }
  return text;
}

}  // namespace termui

namespace termui::detail {

namespace {

constexpr std::string_view kPasteEnd = "\x1b[201~";

KeyMsg key(KeyType t, std::string text = {}) { return KeyMsg{t, std::move(text)}; }

// Key parameters are small numbers; a longer one is no key of any terminal.
constexpr int kMaxParamDigits = 5;
// Nor is a sequence with this many parameter bytes: it is dropped there, so
// that bytes that never end a sequence are not held without bound.
constexpr std::size_t kMaxParamBytes = 32;

// Reads the number at params[i] into `value` (0 when there is none) and moves
// past it; false when it has too many digits.
bool readParam(std::string_view params, std::size_t& i, int& value) {
  value = 0;
  for (int digits = 0; i < params.size() && params[i] >= '0' && params[i] <= '9'; ++i) {
    if (++digits > kMaxParamDigits) return false;
    value = value * 10 + (params[i] - '0');
  }
  return true;
}

// The key of a CSI sequence with parameters `params` and final byte `fin`;
// nothing for sequences that are no key (focus reports, stray paste ends,
// numbers out of range).
std::optional<KeyMsg> csiKey(std::string_view params, char fin) {
  // "1;5C": the second number is the modifier set plus one (4 = ctrl).
  int first = 0, mod = 0;
  std::size_t i = 0;
  if (!readParam(params, i, first)) return std::nullopt;
  if (i < params.size() && params[i] == ';' && !readParam(params, ++i, mod)) return std::nullopt;
  const bool ctrl = mod > 0 && ((mod - 1) & 4) != 0;
  switch (fin) {
    case 'A': return key(KeyType::Up);
    case 'B': return key(KeyType::Down);
    case 'C': return key(ctrl ? KeyType::CtrlRight : KeyType::Right);
    case 'D': return key(ctrl ? KeyType::CtrlLeft : KeyType::Left);
    case 'H': return key(KeyType::Home);
    case 'F': return key(KeyType::End);
    case 'Z': return key(KeyType::ShiftTab);
    case '~':
      switch (first) {
        case 1:
        case 7: return key(KeyType::Home);
        case 4:
        case 8: return key(KeyType::End);
        case 2: return key(KeyType::Other, "insert");
        case 3: return key(KeyType::Delete);
        case 5: return key(KeyType::PgUp);
        case 6: return key(KeyType::PgDown);
        default: break;
      }
      if (first >= 11 && first <= 24) {
        static const int fkeys[] = {1, 2, 3, 4, 5, 0, 6, 7, 8, 9, 10, 0, 11, 12};
        if (const int f = fkeys[first - 11]) return key(KeyType::Other, "f" + std::to_string(f));
      }
      return std::nullopt;
    default: return std::nullopt;
  }
}

std::optional<KeyMsg> ss3Key(char c) {
  switch (c) {
    case 'A': return key(KeyType::Up);
    case 'B': return key(KeyType::Down);
    case 'C': return key(KeyType::Right);
    case 'D': return key(KeyType::Left);
    case 'H': return key(KeyType::Home);
    case 'F': return key(KeyType::End);
    case 'c': return key(KeyType::CtrlRight);  // rxvt
    case 'd': return key(KeyType::CtrlLeft);
    case 'M': return key(KeyType::Enter);  // keypad Enter
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return key(KeyType::Other, "f" + std::to_string(c - 'P' + 1));
    default: return std::nullopt;
  }
}

KeyMsg controlKey(unsigned char c) {
  switch (c) {
    case '\r':
    case '\n': return key(KeyType::Enter);
    case '\t': return key(KeyType::Tab);
    case 0x7F:
    case 0x08: return key(KeyType::Backspace);
    case 0x03: return key(KeyType::CtrlC);
    case 0x00: return key(KeyType::Other, "ctrl+@");
    default: break;
  }
  if (c < 0x20) return key(KeyType::Other, std::string("ctrl+") + static_cast<char>('a' + c - 1));
  return key(KeyType::Other);
}

// A pasted line break is "\n", whatever the terminal sent ("\r\n" or "\r").
std::string pasteText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t j = 0; j < bytes.size(); ++j) {
    if (bytes[j] == '\r') {
      text += '\n';
      if (j + 1 < bytes.size() && bytes[j + 1] == '\n') ++j;
    } else {
      text += bytes[j];
    }
  }
  return text;
}

}  // namespace

std::vector<KeyMsg> KeyDecoder::Feed(std::string_view bytes) {
  buf_.append(bytes);
  return parse(false);
}

std::optional<std::chrono::milliseconds> KeyDecoder::Timeout() const {
  if (inPaste_) return kPasteTimeout;
  if (!buf_.empty()) return kEscTimeout;
  return std::nullopt;
}

std::vector<KeyMsg> KeyDecoder::Flush() { return parse(true); }

// Where a piece of a paste ends, near `at`: never inside a character (back
// to its first byte) nor between the CR and LF of one line break.
std::size_t KeyDecoder::pasteCut(std::size_t from, std::size_t at) const {
  // A piece (at least 8 bytes) is longer than any character's start.
  std::size_t c = at - base::IncompleteTail(std::string_view(buf_).substr(from, at - from));
  if (buf_[c - 1] == '\r' && buf_[c] == '\n') ++c;
  return c;
}

std::vector<KeyMsg> KeyDecoder::parse(bool final) {
  std::vector<KeyMsg> out;
  auto paste = [this, &out](std::size_t from, std::size_t to) {
    std::string text = pasteText(std::string_view(buf_).substr(from, to - from));
    if (!text.empty()) out.push_back(KeyMsg{KeyType::Paste, std::move(text)});
  };
  std::size_t i = 0;
  const std::size_t n = buf_.size();
  while (i < n || (final && inPaste_)) {
    if (inPaste_) {
      const std::size_t end = buf_.find(kPasteEnd, i);
      const std::size_t stop = end == std::string::npos ? n : end;
      // A long paste goes in pieces. While its end is not in sight, a piece
      // is cut only once the bytes after it could hold a whole end marker
      // begun inside it: the pieces are the same however the bytes came.
      while (stop - i > pastePiece_ && (end != std::string::npos || final || n - i >= pastePiece_ + kPasteEnd.size())) {
        const std::size_t cut = pasteCut(i, i + pastePiece_);
        paste(i, cut);
        i = cut;
      }
      if (end == std::string::npos && !final) break;  // the rest of the paste is still coming
      paste(i, stop);
      inPaste_ = false;
      i = end == std::string::npos ? n : end + kPasteEnd.size();
      continue;
    }

    const unsigned char c = static_cast<unsigned char>(buf_[i]);
    if (c == 0x1B) {
      if (i + 1 >= n) {
        if (!final) break;
        out.push_back(key(KeyType::Esc));
        ++i;
        continue;
      }
      const char next = buf_[i + 1];
      if (next == '[') {
        std::size_t j = i + 2;
        while (j < n && j - i - 2 < kMaxParamBytes && static_cast<unsigned char>(buf_[j]) >= 0x20 &&
               static_cast<unsigned char>(buf_[j]) <= 0x3F)
          ++j;
        if (j - i - 2 >= kMaxParamBytes) {
          i = j;
          continue;
        }
        if (j >= n) {
          if (!final) break;
          out.push_back(key(KeyType::Esc));  // half a sequence that never ended
          i = n;
          continue;
        }
        const std::string_view params(buf_.data() + i + 2, j - i - 2);
        const char fin = buf_[j];
        i = j + 1;
        if (fin == '~' && params == "200") {
          inPaste_ = true;
          continue;
        }
        if (static_cast<unsigned char>(fin) < 0x40 || static_cast<unsigned char>(fin) > 0x7E) continue;
        if (auto k = csiKey(params, fin)) out.push_back(std::move(*k));
        continue;
      }
      if (next == 'O') {
        if (i + 2 >= n) {
          if (!final) break;
          out.push_back(key(KeyType::Other, "alt+O"));
          i = n;
          continue;
        }
        if (auto k = ss3Key(buf_[i + 2])) out.push_back(std::move(*k));
        i += 3;
        continue;
      }
      if (next == 'b' || next == 'f') {  // Alt+B, Alt+F: word moves
        out.push_back(key(next == 'b' ? KeyType::CtrlLeft : KeyType::CtrlRight));
        i += 2;
        continue;
      }
      if (static_cast<unsigned char>(next) > 0x20 && static_cast<unsigned char>(next) < 0x7F) {
        out.push_back(key(KeyType::Other, std::string("alt+") + next));
        i += 2;
        continue;
      }
      out.push_back(key(KeyType::Esc));  // ESC ESC, ESC and a control: the key, then the rest
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7F) {
      out.push_back(controlKey(c));
      ++i;
      continue;
    }
    // Half a character: wait for the rest.
    if (!final && base::IncompleteTail(std::string_view(buf_).substr(i)) == n - i) break;
    const base::Rune r = base::DecodeRune(buf_, i);
    i += r.size;
    if (!r.valid) continue;  // stray bytes are no key
    std::string text;
    base::AppendRune(text, r.cp);
    out.push_back(key(KeyType::Runes, std::move(text)));
  }
  buf_.erase(0, i);
  return out;
}

}  // namespace termui::detail
