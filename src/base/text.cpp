#include "base/text.h"

#include <utf8proc.h>

#include "base/utf8.h"

namespace base {

bool IsSpace(char32_t c) noexcept {
  switch (c) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    default: return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view TrimSpace(std::string_view s) noexcept {
  std::size_t begin = 0;
  while (begin < s.size()) {
    const Rune r = DecodeRune(s, begin);
    if (!r.valid || !IsSpace(r.cp)) break;
    begin += r.size;
  }
  std::size_t end = begin;  // past the last character that is not white space
  for (std::size_t i = begin; i < s.size();) {
    const Rune r = DecodeRune(s, i);
    i += r.size;
    if (!r.valid || !IsSpace(r.cp)) end = i;
  }
  return s.substr(begin, end - begin);
}

char32_t FoldRune(char32_t cp) noexcept {
  // Lowering the upper case joins the forms that only meet in upper case
  // (the long s, the Kelvin sign) as the folding tables do.
  const auto up = utf8proc_toupper(static_cast<utf8proc_int32_t>(cp));
  return static_cast<char32_t>(utf8proc_tolower(up));
}

std::string FoldCase(std::string_view s) {
  std::string out;
  FoldCaseInto(s, out);
  return out;
}

void FoldCaseInto(std::string_view s, std::string& out) {
  out.clear();
  out.reserve(s.size());
  std::size_t ascii = 0;  // most names are ASCII: no decoding for those
  while (ascii < s.size() && static_cast<unsigned char>(s[ascii]) < 0x80) ++ascii;
  if (ascii == s.size()) {
    for (const char c : s) out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return;
  }
  for (std::size_t i = 0; i < s.size();) {
    const Rune r = DecodeRune(s, i);
    if (!r.valid) {
      out += s[i];
    } else if (r.cp < 0x80) {
      const char c = s[i];
      out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    } else {
      AppendRune(out, FoldRune(r.cp));
    }
    i += r.size;
  }
}

bool EqualFold(std::string_view a, std::string_view b) noexcept {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const Rune ra = DecodeRune(a, i), rb = DecodeRune(b, j);
    if (!ra.valid || !rb.valid) {
      // A byte that is not UTF-8 equals only the same byte.
      if (ra.valid != rb.valid || a[i] != b[j]) return false;
    } else if (ra.cp != rb.cp && FoldRune(ra.cp) != FoldRune(rb.cp)) {
      return false;
    }
    i += ra.size;
    j += rb.size;
  }
  return i == a.size() && j == b.size();
}

}  // namespace base
