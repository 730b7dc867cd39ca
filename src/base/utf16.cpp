#include "base/utf16.h"

#include "base/utf8.h"

namespace base {

std::wstring ToUtf16(std::string_view s) {
  std::wstring out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const Rune r = DecodeRune(s, i);
    i += r.size;
    if (r.cp >= 0x10000) {
      const char32_t v = r.cp - 0x10000;
      out.push_back(static_cast<wchar_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + (v & 0x3FF)));
    } else {
      out.push_back(static_cast<wchar_t>(r.cp));
    }
  }
  return out;
}

void ToUtf8(std::wstring_view w, std::string& out) {
  out.clear();
  out.reserve(w.size());
  for (std::size_t i = 0; i < w.size(); ++i) {
    char32_t c = static_cast<char16_t>(w[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < w.size()) {
      const char32_t lo = static_cast<char16_t>(w[i + 1]);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        ++i;
      }
    }
    AppendRune(out, c);  // a lone surrogate becomes U+FFFD
  }
}

std::string ToUtf8(std::wstring_view w) {
  std::string out;
  ToUtf8(w, out);
  return out;
}

}  // namespace base
