// What console.h adds on Windows: the one way text goes to a console, and the
// one way bytes go to a pipe or file.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string_view>

#include "platform/console.h"

namespace platform {

// Consoles refuse very large single writes, so text goes out in pieces of at
// most this many UTF-16 units.
inline constexpr std::size_t kConsoleWriteChunk = 8192;

// One write to a console: WriteConsoleW, or a stand-in in tests. False when
// it failed.
using ConsoleWriter = std::function<bool(std::wstring_view piece, DWORD* written)>;

// Writes `text` through `write` in pieces, never one that ends in the first
// half of a surrogate pair (each write would show half a character); stops
// at the first write that fails or writes nothing, and then returns false.
bool WriteConsoleText(std::wstring_view text, const ConsoleWriter& write);

// One write to a pipe or file: WriteFile, or a stand-in in tests. Returns
// ERROR_SUCCESS with the bytes written, or the error code of the failure.
using FileWriter = std::function<DWORD(std::string_view piece, DWORD* written)>;

// Writes `bytes` through `write` in pieces of at most 1 MiB, resuming short
// writes; the first failure ends it, as WriteFailure says.
WriteResult WriteFileBytes(std::string_view bytes, const FileWriter& write);

}  // namespace platform
