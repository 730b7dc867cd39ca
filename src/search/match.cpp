#include "search/match.h"

#include "base/quote.h"
#include "base/text.h"
#include "base/utf8.h"

namespace search {

const base::Error ErrBadPattern("syntax error in pattern");

namespace {

// Accented lower-case Latin-1 letters, U+00E0 to U+00FF, to their base
// letter; 0 where a letter keeps its form (æ, ð, ø, þ, ÷ ...).
constexpr char kFoldTable[32] = {
    'a', 'a', 'a', 'a', 'a', 'a', 0,   'c',  // à á â ã ä å æ ç
    'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',  // è é ê ë ì í î ï
    0,   'n', 'o', 'o', 'o', 'o', 'o', 0,    // ð ñ ò ó ô õ ö ÷
    0,   'u', 'u', 'u', 'u', 'y', 0,   'y',  // ø ù ú û ü ý þ ÿ
};

constexpr char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool isAscii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

// One character of a folded text for the wildcard rules: a code point, or a
// byte that is not UTF-8 as a value of its own beyond every code point, so
// that such names still match sensibly.
struct Char {
  char32_t value;
  std::size_t size;
};

constexpr char32_t kInvalidByte = 0x110000;

inline Char charAt(std::string_view s, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return {c, 1};
  const base::Rune r = base::DecodeRune(s, i);
  return {r.valid ? r.cp : kInvalidByte + c, r.size};
}

// Reads one class item character at p[i]: none at the end of the pattern,
// and none where a `-` or `]` stands in its place.
bool classChar(std::string_view p, std::size_t& i, char32_t& value) {
  if (i >= p.size() || p[i] == '-' || p[i] == ']') return false;
  const Char c = charAt(p, i);
  value = c.value;
  i += c.size;
  return i < p.size();  // a class must still be closed
}

// Parses the class whose `[` is at p[i]; leaves i past its `]`. When `c` is
// given, `matched` tells whether the class accepts it.
bool parseClass(std::string_view p, std::size_t& i, const Char* c, bool& matched) {
  ++i;
  bool negated = false;
  if (i < p.size() && p[i] == '^') {
    negated = true;
    ++i;
  }
  bool in = false;
  for (int items = 0;; ++items) {
    if (i < p.size() && p[i] == ']' && items > 0) {
      ++i;
      break;
    }
    char32_t lo = 0;
    if (!classChar(p, i, lo)) return false;
    char32_t hi = lo;
    if (p[i] == '-') {
      ++i;
      if (!classChar(p, i, hi)) return false;
    }
    if (c != nullptr && lo <= c->value && c->value <= hi) in = true;
  }
  matched = in != negated;
  return true;
}

bool validPattern(std::string_view p) {
  bool unused = false;
  for (std::size_t i = 0; i < p.size();) {
    if (p[i] == '[') {
      if (!parseClass(p, i, nullptr, unused)) return false;
    } else {
      i += charAt(p, i).size;
    }
  }
  return true;
}

// Whether the single-character item at p[pi] (not `*`) accepts `c`; sets
// `next` past the item.
bool matchOne(std::string_view p, std::size_t pi, const Char& c, std::size_t& next) {
  if (p[pi] == '?') {
    next = pi + 1;
    return true;
  }
  if (p[pi] == '[') {
    bool matched = false;
    next = pi;
    return parseClass(p, next, &c, matched) && matched;
  }
  const Char want = charAt(p, pi);
  next = pi + want.size;
  return want.value == c.value;
}

// Whether the valid pattern `p` covers all of `s`. Every item but `*` takes
// exactly one character, so on a mismatch it is enough to let the latest `*`
// take one more character and retry: time is bounded by |p| * |s|, whatever
// the number of stars.
bool globMatch(std::string_view p, std::string_view s) {
  std::size_t pi = 0;
  std::size_t si = 0;
  std::size_t starP = std::string_view::npos;  // pattern position after the latest `*`
  std::size_t starS = 0;                       // where that star's run ends
  while (si < s.size()) {
    if (pi < p.size()) {
      if (p[pi] == '*') {
        starP = ++pi;
        starS = si;
        continue;
      }
      const Char c = charAt(s, si);
      std::size_t next = 0;
      if (matchOne(p, pi, c, next)) {
        pi = next;
        si += c.size;
        continue;
      }
    }
    if (starP == std::string_view::npos) return false;
    starS += charAt(s, starS).size;
    pi = starP;
    si = starS;
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

}  // namespace

void foldInto(std::string_view text, std::string& out) {
  out.clear();
  if (isAscii(text)) {
    out.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = lowerAscii(text[i]);
    return;
  }
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out.push_back(lowerAscii(text[i++]));
      continue;
    }
    const base::Rune r = base::DecodeRune(text, i);
    i += r.size;
    if (!r.valid) {
      out.push_back(static_cast<char>(b));  // not UTF-8: kept as it is
      continue;
    }
    // Lower case only: a letter that is lower case already keeps its form
    // ("ı" is not "i", "ς" is not "σ").
    const char32_t cp = base::LowerRune(r.cp);
    if (cp >= 0x300 && cp <= 0x36F) continue;  // combining diacritical marks are dropped
    if (cp >= 0xE0 && cp <= 0xFF && kFoldTable[cp - 0xE0] != 0) {
      out.push_back(kFoldTable[cp - 0xE0]);
    } else {
      base::AppendRune(out, cp);
    }
  }
}

std::string fold(std::string_view text) {
  std::string out;
  foldInto(text, out);
  return out;
}

std::shared_ptr<const FoldedSet> foldSet(const std::vector<std::string>& names) {
  if (names.empty()) return nullptr;
  auto set = std::make_shared<FoldedSet>();
  for (const std::string& name : names) set->insert(fold(base::TrimSpace(name)));
  return set;
}

base::Result<MatcherRef> NewMatcher(std::string_view term) {
  std::string pattern = fold(base::TrimSpace(term));
  if (pattern.empty()) return base::Fail("el término de búsqueda está vacío");
  const bool glob = pattern.find_first_of("*?[") != std::string::npos;
  if (glob && !validPattern(pattern)) {
    return base::Fail(
        base::Error::Wrap("patrón inválido " + base::Quote(term) + ": " + ErrBadPattern.message(), ErrBadPattern));
  }
  return MatcherRef(new Matcher(std::move(pattern), glob));
}

bool Matcher::Match(std::string_view name) const {
  // Walks fold into a buffer of their own and call MatchFolded.
  std::string folded;
  foldInto(name, folded);
  return MatchFolded(folded);
}

bool Matcher::MatchFolded(std::string_view folded) const {
  if (glob_) return globMatch(pattern_, folded);
  return folded.find(pattern_) != std::string_view::npos;
}

}  // namespace search
