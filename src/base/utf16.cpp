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

namespace {

bool isSep(wchar_t c) { return c == L'\\' || c == L'/'; }

// Paths from this length on need the prefix: a folder's own limit is
// MAX_PATH less room for an 8.3 name.
constexpr std::size_t kLongPath = 248;

}  // namespace

std::wstring ToSystemPath(std::string_view utf8) {
  std::wstring w = ToUtf16(utf8);
  if (w.size() < kLongPath) return w;
  const bool hasNamespace = w.size() >= 4 && isSep(w[0]) && isSep(w[1]) && (w[2] == L'?' || w[2] == L'.') && isSep(w[3]);
  if (hasNamespace) return w;
  for (auto& c : w)
    if (c == L'/') c = L'\\';
  if (w.size() >= 3 && w[1] == L':' && w[2] == L'\\') return L"\\\\?\\" + w;
  if (w[0] == L'\\' && w[1] == L'\\') return L"\\\\?\\UNC\\" + w.substr(2);
  return w;
}

}  // namespace base
