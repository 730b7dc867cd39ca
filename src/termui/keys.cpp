#include "termui/keys.h"

#include <algorithm>
#include <optional>

#include "base/utf8.h"

namespace termui::detail {

namespace {

constexpr std::string_view kPasteEnd = "\x1b[201~";

KeyMsg key(KeyType t, std::string text = {}) { return KeyMsg{t, std::move(text)}; }

// Key parameters are small numbers; a longer one is no key of any terminal.
constexpr int kMaxParamDigits = 5;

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

// Bytes a UTF-8 sequence starting with `lead` needs in all; a byte that
// starts none stands alone.
std::size_t utf8Length(unsigned char lead) { return std::max<std::size_t>(base::SequenceLength(lead), 1); }

}  // namespace

std::vector<KeyMsg> KeyDecoder::Feed(std::string_view bytes) {
  buf_.append(bytes);
  return parse(false);
}

std::vector<KeyMsg> KeyDecoder::Flush() { return parse(true); }

std::vector<KeyMsg> KeyDecoder::parse(bool final) {
  std::vector<KeyMsg> out;
  std::size_t i = 0;
  const std::size_t n = buf_.size();
  while (i < n) {
    if (inPaste_) {
      const std::size_t end = buf_.find(kPasteEnd, i);
      if (end == std::string::npos) break;  // the rest of the paste is still coming
      std::string text;
      for (std::size_t j = i; j < end; ++j) {
        if (buf_[j] == '\r') {
          text += '\n';
          if (j + 1 < end && buf_[j + 1] == '\n') ++j;
        } else {
          text += buf_[j];
        }
      }
      if (!text.empty()) out.push_back(KeyMsg{KeyType::Paste, std::move(text)});
      inPaste_ = false;
      i = end + kPasteEnd.size();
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
        while (j < n && static_cast<unsigned char>(buf_[j]) >= 0x20 && static_cast<unsigned char>(buf_[j]) <= 0x3F) ++j;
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
    const std::size_t need = utf8Length(c);
    if (i + need > n && !final) {
      // Half a character: wait for the rest if what came so far fits.
      bool prefix = true;
      for (std::size_t j = i + 1; j < n; ++j) prefix = prefix && (static_cast<unsigned char>(buf_[j]) & 0xC0) == 0x80;
      if (prefix) break;
    }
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
