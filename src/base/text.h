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

// Two rules for letter case, each for its own question.
//
// Lower case (the Unicode simple lower-case mapping, one character for one)
// is what a name becomes before it is compared with fixed lower-case names
// or folded for name matching: "İ" gives "i", while the letters that are
// lower case already ("ı", "ς", "ſ", "µ") stay as they are.
//
// Case folding (the Unicode simple case folding) is the test of "the same
// text without regard to case": it joins the forms that differ only in case,
// also those that meet only in upper case ("ſ", "s" and "S"; "ς" and "σ"),
// and leaves alone what only the Turkic rules join ("ı", "İ" and "i" are
// three different letters). Folders and typed keys are compared this way.

// `cp` by the simple lower-case mapping.
char32_t LowerRune(char32_t cp) noexcept;

// `s` with every character lowered by LowerRune. Bytes that are not UTF-8
// stay as they are.
std::string LowerCase(std::string_view s);
// The same into `out` (cleared first), so that hot paths reuse one buffer.
void LowerCaseInto(std::string_view s, std::string& out);

// `cp` by simple case folding ("ẞ" folds to "ß", which stays itself).
char32_t FoldRune(char32_t cp) noexcept;

// `s` with every character folded by FoldRune: the key under which texts
// that differ only in case are equal. Bytes that are not UTF-8 stay as they
// are, so two texts fold alike only when those bytes match exactly.
std::string FoldCase(std::string_view s);
// The same into `out` (cleared first).
void FoldCaseInto(std::string_view s, std::string& out);

// Whether `a` and `b` are equal without regard to case: FoldCase(a) ==
// FoldCase(b), without building either.
bool EqualFold(std::string_view a, std::string_view b) noexcept;

// `s` with its first character in upper case (the simple upper-case
// mapping: "ñu" gives "Ñu"), for a phrase that begins a line. A text that
// begins with a byte that is not UTF-8 is returned as it is.
std::string Capitalize(std::string_view s);

}  // namespace base
