// Quoting of texts for messages, the "%q" of the message formats: double
// quotes around the text, a backslash before `"` and `\`, and escapes for
// everything that cannot be printed (so a hostile name cannot hide inside a
// message or drive the terminal).
#pragma once

#include <string>
#include <string_view>

namespace base {

std::string Quote(std::string_view s);

// Appends the escape that Quote uses for the unprintable character cp:
// \n and its kin, \xHH, \uHHHH or \UHHHHHHHH.
void AppendEscape(std::string& out, char32_t cp);

// Whether cp is a printable character: a letter, mark, number, punctuation,
// symbol or the ASCII space.
bool IsPrintable(char32_t cp) noexcept;

}  // namespace base
