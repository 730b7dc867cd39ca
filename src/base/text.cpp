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

namespace {

constexpr char lowerAscii(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The simple case folding of a character whose full folding is several
// characters. Only the capital sharp s and the Greek capitals with
// prosgegrammeni have one; "ß", "ŉ", "İ", the ligatures and the rest stay
// themselves.
char32_t simpleFoldOfExpanding(char32_t cp) noexcept {
  if (cp == 0x1E9E) return 0xDF;
  if ((cp >= 0x1F88 && cp <= 0x1F8F) || (cp >= 0x1F98 && cp <= 0x1F9F) || (cp >= 0x1FA8 && cp <= 0x1FAF)) {
    return cp - 8;
  }
  switch (cp) {
    case 0x1FBC: return 0x1FB3;
    case 0x1FCC: return 0x1FC3;
    case 0x1FFC: return 0x1FF3;
    default: return cp;
  }
}

// `s` into `out` with every character mapped by `mapRune`; ASCII goes
// through A-Z to a-z alone, which is what both rules do to it.
template <char32_t (*mapRune)(char32_t) noexcept>
void mapInto(std::string_view s, std::string& out) {
  out.clear();
  std::size_t ascii = 0;  // most names are ASCII: no decoding for those
  while (ascii < s.size() && static_cast<unsigned char>(s[ascii]) < 0x80) ++ascii;
  if (ascii == s.size()) {
    out.resize(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) out[i] = lowerAscii(s[i]);
    return;
  }
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      out += lowerAscii(s[i++]);
      continue;
    }
    const Rune r = DecodeRune(s, i);
    if (r.valid) {
      AppendRune(out, mapRune(r.cp));
    } else {
      out += s[i];
    }
    i += r.size;
  }
}

}  // namespace

char32_t LowerRune(char32_t cp) noexcept {
  if (cp < 0x80) return static_cast<char32_t>(lowerAscii(static_cast<char>(cp)));
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp)));
}

std::string LowerCase(std::string_view s) {
  std::string out;
  LowerCaseInto(s, out);
  return out;
}

void LowerCaseInto(std::string_view s, std::string& out) { mapInto<LowerRune>(s, out); }

char32_t FoldRune(char32_t cp) noexcept {
  if (cp < 0x80) return static_cast<char32_t>(lowerAscii(static_cast<char>(cp)));
  // utf8proc folds fully (the data's one-character foldings, and "ß" to
  // "ss"); where that gives several characters, the simple folding is
  // looked up apart.
  utf8proc_int32_t folded[4];
  int boundclass = 0;  // unused without UTF8PROC_CHARBOUND
  const utf8proc_ssize_t n =
      utf8proc_decompose_char(static_cast<utf8proc_int32_t>(cp), folded, 4, UTF8PROC_CASEFOLD, &boundclass);
  if (n == 1) return static_cast<char32_t>(folded[0]);
  return n > 1 ? simpleFoldOfExpanding(cp) : cp;
}

std::string FoldCase(std::string_view s) {
  std::string out;
  FoldCaseInto(s, out);
  return out;
}

void FoldCaseInto(std::string_view s, std::string& out) { mapInto<FoldRune>(s, out); }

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

std::string Capitalize(std::string_view s) {
  if (s.empty()) return {};
  const Rune r = DecodeRune(s, 0);
  if (!r.valid) return std::string(s);
  std::string out;
  out.reserve(s.size() + 2);
  AppendRune(out, static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(r.cp))));
  out.append(s.substr(r.size));
  return out;
}

}  // namespace base
