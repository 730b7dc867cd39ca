// What console.h adds on Windows: the one way text goes to a console.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string_view>

namespace platform {

// Consoles refuse very large single writes, so text goes out in pieces of at
// most this many UTF-16 units.
inline constexpr std::size_t kConsoleWriteChunk = 8192;

// One write to a console: WriteConsoleW, or a stand-in in tests. False when
// it failed.
using ConsoleWriter = std::function<bool(std::wstring_view piece, DWORD* written)>;

// Writes `text` through `write` in pieces, never one that ends in the first
// half of a surrogate pair (each write would show half a character); stops
// at the first write that fails or writes nothing.
void WriteConsoleText(std::wstring_view text, const ConsoleWriter& write);

}  // namespace platform
