// Small text helpers shared by every module.
#pragma once

#include <string_view>

namespace base {

// Unicode white space: the ASCII spaces and controls \t to \r, U+0085, the
// no-break and typographic spaces, and the line and paragraph separators.
bool IsSpace(char32_t cp) noexcept;

// `s` without leading and trailing white space. Bytes that are not UTF-8 are
// never white space.
std::string_view TrimSpace(std::string_view s) noexcept;

}  // namespace base
