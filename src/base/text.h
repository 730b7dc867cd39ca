// Small text helpers shared by every module.
#pragma once

#include <string>
#include <string_view>

namespace base {

// Unicode white space: the ASCII spaces and controls \t to \r, U+0085, the
// no-break and typographic spaces, and the line and paragraph separators.
bool IsSpace(char32_t cp) noexcept;

// `s` without leading and trailing white space. Bytes that are not UTF-8 are
// never white space.
std::string_view TrimSpace(std::string_view s) noexcept;

// `cp` under simple case folding (one character for one: "ſ", "s" and "S"
// fold alike; "ß" stays itself).
char32_t FoldRune(char32_t cp) noexcept;

// `s` with every character folded by FoldRune: the one lower case of the
// program, for comparing names, keys and typed words. Bytes that are not
// UTF-8 stay as they are, so two texts fold alike only when those bytes
// match exactly.
std::string FoldCase(std::string_view s);
// The same into `out` (cleared first), so that hot paths reuse one buffer.
void FoldCaseInto(std::string_view s, std::string& out);

// Whether `a` and `b` are equal without regard to case: FoldCase(a) ==
// FoldCase(b), without building either.
bool EqualFold(std::string_view a, std::string_view b) noexcept;

}  // namespace base
