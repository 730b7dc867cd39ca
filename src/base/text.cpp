#include "base/text.h"

#include "base/utf8.h"

namespace base {

bool IsSpace(char32_t c) noexcept {
  switch (c) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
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

}  // namespace base
