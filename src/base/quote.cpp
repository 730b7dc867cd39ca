#include "base/quote.h"

#include <utf8proc.h>

#include "base/utf8.h"

namespace base {

bool IsPrintable(char32_t cp) noexcept {
  if (cp < 0x80) return cp >= 0x20 && cp < 0x7F;
  if (cp < 0x100) return cp >= 0xA1 && cp != 0xAD;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
    case UTF8PROC_CATEGORY_SM:
    case UTF8PROC_CATEGORY_SC:
    case UTF8PROC_CATEGORY_SK:
    case UTF8PROC_CATEGORY_SO: return true;
    default: return false;
  }
}

namespace {

void appendHex(std::string& out, unsigned long v, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.push_back(kHex[(v >> shift) & 0xF]);
}

// The letter of the short escape of a control character (\n for a line
// feed), or 0 when it has none.
char shortEscape(char32_t cp) {
  switch (cp) {
    case '\a': return 'a';
    case '\b': return 'b';
    case '\f': return 'f';
    case '\n': return 'n';
    case '\r': return 'r';
    case '\t': return 't';
    case '\v': return 'v';
    default: return 0;
  }
}

// A JSON \u escape of cp; beyond the BMP as a UTF-16 surrogate pair, as
// JSON writes those.
void appendJsonEscape(std::string& out, char32_t cp) {
  if (cp >= 0x10000) {
    const char32_t v = cp - 0x10000;
    appendJsonEscape(out, 0xD800 + (v >> 10));
    appendJsonEscape(out, 0xDC00 + (v & 0x3FF));
    return;
  }
  out += "\\u";
  appendHex(out, cp, 4);
}

}  // namespace

void AppendEscape(std::string& out, char32_t cp) {
  if (const char letter = shortEscape(cp)) {
    out.push_back('\\');
    out.push_back(letter);
  } else if (cp < 0x20 || cp == 0x7F) {
    out += "\\x";
    appendHex(out, cp, 2);
  } else if (cp < 0x10000) {
    out += "\\u";
    appendHex(out, cp, 4);
  } else {
    out += "\\U";
    appendHex(out, cp, 8);
  }
}

void AppendJsonString(std::string& out, std::string_view s) {
  out.push_back('"');
  std::size_t start = 0;  // first byte not yet copied
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if (b >= 0x20 && b != 0x7F && b != '"' && b != '\\' && b != '<' && b != '>' && b != '&') {
        ++i;
        continue;
      }
      out.append(s.substr(start, i - start));
      const char letter = shortEscape(b);
      if (b == '"' || b == '\\') {
        out.push_back('\\');
        out.push_back(static_cast<char>(b));
      } else if (letter != 0 && letter != 'a' && letter != 'v') {  // JSON has no \a or \v
        out.push_back('\\');
        out.push_back(letter);
      } else {  // the other controls, DEL and the HTML-sensitive < > &
        appendJsonEscape(out, b);
      }
      start = ++i;
      continue;
    }
    const Rune r = DecodeRune(s, i);
    if (!r.valid) {
      out.append(s.substr(start, i - start));
      out += "\\ufffd";
      start = ++i;
      continue;
    }
    if (UnsafeRune(r.cp)) {
      out.append(s.substr(start, i - start));
      appendJsonEscape(out, r.cp);
      start = i + r.size;
    }
    i += r.size;
  }
  out.append(s.substr(start));
  out.push_back('"');
}

bool UnsafeRune(char32_t cp) noexcept {
  if (cp < 0x20 || cp == 0x7F) return true;
  if (cp < 0x80) return false;
  if (cp <= 0x9F) return true;  // C1 controls, CSI (U+009B) among them
  if (cp < 0x00AD) return false;
  switch (cp) {
    case 0x00AD:                // soft hyphen
    case 0x061C:                // Arabic letter mark
    case 0x180E:                // Mongolian vowel separator
    case 0x200B:                // zero width space
    case 0x200E:                // left-to-right mark
    case 0x200F:                // right-to-left mark
    case 0xFEFF:                // zero width no-break space (byte order mark)
    case 0xE0001: return true;  // language tag
    default: break;
  }
  return (cp >= 0x2028 && cp <= 0x202E) ||  // line/paragraph separators, embeddings, overrides
         (cp >= 0x2060 && cp <= 0x2064) ||  // word joiner, invisible operators
         (cp >= 0x2066 && cp <= 0x206F) ||  // isolates, deprecated shaping and swapping controls
         (cp >= 0xFFF9 && cp <= 0xFFFB) ||  // interlinear annotation: hides the annotation
         (cp >= 0xE0020 && cp <= 0xE007F);  // tags: an invisible copy of ASCII
}

std::string_view TerminalSafe(std::string_view s, std::string& scratch) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x20 && b < 0x7F) {
      ++i;
      continue;
    }
    if (b < 0x80) break;
    const Rune r = DecodeRune(s, i);
    if (!r.valid || UnsafeRune(r.cp)) break;
    i += r.size;
  }
  if (i == s.size()) return s;

  scratch.assign(s.substr(0, i));
  while (i < s.size()) {
    const Rune r = DecodeRune(s, i);
    if (!r.valid) {
      scratch += "\\x";
      appendHex(scratch, static_cast<unsigned char>(s[i]), 2);
    } else if (UnsafeRune(r.cp)) {
      AppendEscape(scratch, r.cp);
    } else {
      scratch.append(s.substr(i, r.size));
    }
    i += r.size;
  }
  return scratch;
}

std::string TerminalSafe(std::string_view s) {
  std::string scratch;
  return std::string(TerminalSafe(s, scratch));
}

std::string Quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out.push_back('"');
  for (std::size_t i = 0; i < s.size();) {
    const Rune r = DecodeRune(s, i);
    if (!r.valid) {
      out += "\\x";
      appendHex(out, static_cast<unsigned char>(s[i]), 2);
      i += 1;
      continue;
    }
    const char32_t cp = r.cp;
    if (cp == '"' || cp == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(cp));
    } else if (IsPrintable(cp)) {
      out.append(s.substr(i, r.size));
    } else {
      AppendEscape(out, cp);
    }
    i += r.size;
  }
  out.push_back('"');
  return out;
}

}  // namespace base
