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
// a copy in `scratch` with every UnsafeRune and every byte that is not UTF-8
// written as a backslash escape (\x1b, \n, \u202e, \xff). Backslashes and
// quotes stay as they are: Windows paths are full of the former. Used for
// every untrusted name or path that reaches a terminal, in reports and in
// messages alike.
std::string_view TerminalSafe(std::string_view s, std::string& scratch);
std::string TerminalSafe(std::string_view s);

// The code points that a name shown on a terminal must never carry raw,
// whether in a text report (TerminalSafe) or in a JSON string that a script
// may print as it is (AppendJsonString):
// - those a terminal acts on instead of showing a glyph: the C0 controls (ESC
//   among them), DEL and the C1 controls (U+009B is a whole CSI);
// - those that break the line: U+2028 and U+2029;
// - those that reorder the text around them: the bidirectional marks,
//   embeddings, overrides and isolates (U+061C, U+200E, U+200F,
//   U+202A-U+202E, U+2066-U+2069) and the deprecated shaping and swapping
//   controls (U+206A-U+206F);
// - the invisible ones that hide text or make one name pass for another: the
//   soft hyphen, U+180E, the zero width space, the word joiner and invisible
//   operators (U+2060-U+2064), U+FEFF, the interlinear annotation characters
//   (U+FFF9-U+FFFB) and the tags (U+E0001, U+E0020-U+E007F).
// The zero width joiner and non-joiner (U+200C, U+200D), the variation
// selectors and the format characters of particular scripts stay: Persian,
// the Indic scripts and emoji need them inside ordinary names. Every one of
// these code points is also one that Quote escapes (none is printable).
bool UnsafeRune(char32_t cp) noexcept;

// Appends `s` as a JSON string: quotes, the JSON escapes (\b \f \n \r \t,
// \u00XX for the other C0 controls), and in addition "<", ">", "&" and every
// UnsafeRune as \u escapes (beyond U+FFFF as a surrogate pair); every byte
// that is not UTF-8 becomes \ufffd. A reader decodes the very same text; one
// that prints it raw cannot be driven by it. The one JSON string encoder, for
// the reports and the program's own files.
void AppendJsonString(std::string& out, std::string_view s);

// Whether cp is a printable character: a letter, mark, number, punctuation,
// symbol or the ASCII space.
bool IsPrintable(char32_t cp) noexcept;

}  // namespace base
