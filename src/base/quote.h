// Quoting of texts: for messages, the "%q" of the message formats (double
// quotes around the text, a backslash before `"` and `\`, and escapes for
// everything that cannot be printed, so a hostile name cannot hide inside a
// message or drive the terminal); for terminals, TerminalSafe; and JSON
// strings, for scripts and for the program's own files.
#pragma once

#include <string>
#include <string_view>

namespace base {

std::string Quote(std::string_view s);

// Appends the escape that Quote uses for the unprintable character cp:
// \n and its kin, \xHH, \uHHHH or \UHHHHHHHH.
void AppendEscape(std::string& out, char32_t cp);

// `s` unchanged when it holds nothing that could drive a terminal; otherwise
// a copy in `scratch` with C0 controls (ESC among them), DEL, C1 controls, the
// line and paragraph separators, bidirectional controls and bytes that are not
// UTF-8 written as backslash escapes (\x1b, \n, \u202e, \xff). Backslashes and
// quotes stay as they are: Windows paths are full of the former. Used for
// every untrusted name or path that reaches a terminal, in reports and in
// messages alike.
std::string_view TerminalSafe(std::string_view s, std::string& scratch);
std::string TerminalSafe(std::string_view s);

// The code points TerminalSafe escapes: those that make a terminal do
// something instead of showing a glyph, or that reorder or break the line.
bool UnsafeRune(char32_t cp) noexcept;

// Appends `s` as a JSON string: quotes, the JSON escapes (\b \f \n \r \t,
// \u00XX for the other controls), and in addition "<", ">", "&", U+2028 and
// U+2029 as \u escapes; every byte that is not UTF-8 becomes \ufffd.
void AppendJsonString(std::string& out, std::string_view s);

// Whether cp is a printable character: a letter, mark, number, punctuation,
// symbol or the ASCII space.
bool IsPrintable(char32_t cp) noexcept;

}  // namespace base
