// UTF-8 <-> UTF-16 at the Windows API boundary. Only *_windows.cpp files use
// these; everything else in quelvo is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace base {

// Invalid UTF-8 becomes U+FFFD.
std::wstring ToUtf16(std::string_view utf8);

// Unpaired surrogates become U+FFFD.
std::string ToUtf8(std::wstring_view utf16);
void ToUtf8(std::wstring_view utf16, std::string& out);

}  // namespace base
